// What a script builds or asks for is bounded and every error is its own:
// trees of any depth are saved, read back, copied and freed; built-ins that
// grow a text, an array or a stream stop at their bound with an error the
// script catches; an error of the C++ library is the script's run-time
// error; dates outside the calendar and edit masks with non-Latin text.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "ScriptTestUtil.h"
#include "script/qs_iclassesrtti.h"
#include "script/qs_xml.h"

namespace bounded_builtins_test {

using namespace qstest;
using qs::Variant;

namespace {

std::unique_ptr<qs::TqsScript> ModuleScript(const std::string& lang = "PascalScript")
{
    qs::qsRegisterFileModules();
    auto s = NewScript(lang);
    s->AddVariable("Out", "String", Variant(std::string()));
    return s;
}

// Runs a PascalScript body with Out declared; answers Out, or the error
// the host saw.
std::string RunPascal(const std::string& text)
{
    auto s = ModuleScript();
    auto r = CompileAndRun(*s, text);
    if (!r.Compiled) return "compile error: " + r.ErrorMsg + " at " + r.ErrorPos;
    if (!r.RuntimeError.empty()) return "host error: " + r.RuntimeError;
    return Str(*s, "Out");
}

// A chain 200,000 items deep, built by a script one Add at a time: written,
// read back into another document, walked and freed.
TEST(ScriptBuiltTrees, XmlChainOfAnyDepthIsSavedReadBackAndFreed)
{
    EXPECT_EQ(RunPascal("var D, E: TqsXMLDocument; T, It, Fresh: TqsXMLItem; M: TMemoryStream; i, n: Integer;\n"
                        "begin\n"
                        "  D := TqsXMLDocument.Create; It := D.Root; It.Name := 'r';\n"
                        "  for i := 1 to 200000 do begin It := It.Add; It.Name := 'n' end;\n"
                        "  M := TMemoryStream.Create; D.SaveToStream(M); M.Position := 0;\n"
                        "  E := TqsXMLDocument.Create; E.LoadFromStream(M);\n"
                        "  It := E.Root; n := 0;\n"
                        "  while It.Count > 0 do begin It := It.Items[0]; n := n + 1 end;\n"
                        "  D.Free; E.Free; M.Free;\n"
                        "  T := TqsXMLItem.Create; It := T;\n"
                        "  for i := 1 to 200000 do It := It.Add;\n"
                        "  T.Free;\n"
                        "  T := TqsXMLItem.Create; It := T;\n"
                        "  for i := 1 to 200000 do begin Fresh := TqsXMLItem.Create; It.AddItem(Fresh); It := Fresh end;\n"
                        "  try It.AddItem(T) except n := n + 1 end;\n"
                        "  T.Free;\n"
                        "  Out := IntToStr(n)\n"
                        "end."),
              "200001");
}

TEST(ScriptBuiltTrees, XmlCopiesOfDeepTreesAndOfTheirOwnBranches)
{
    qs::TqsXMLItem root;
    qs::TqsXMLItem* it = &root;
    for (int i = 0; i < 200000; ++i) {
        it = it->Add();
        it->SetName("n" + std::to_string(i % 3));
    }
    qs::TqsXMLItem copy;
    copy.Assign(&root);
    int depth = 0;
    for (const qs::TqsXMLItem* c = &copy; c->Count() > 0; c = c->Items(0)) ++depth;
    EXPECT_EQ(depth, 200000);

    // An item takes a copy of its own branch, and of itself.
    qs::TqsXMLItem small;
    small.SetName("a");
    qs::TqsXMLItem* b = small.Add();
    b->SetName("b");
    b->Add()->SetName("c");
    small.Assign(b);
    EXPECT_EQ(small.Name(), "b");
    ASSERT_EQ(small.Count(), 1);
    EXPECT_EQ(small.Items(0)->Name(), "c");
    EXPECT_EQ(small.Items(0)->Parent(), &small);
    small.Assign(&small);
    ASSERT_EQ(small.Count(), 1);
    EXPECT_EQ(small.Items(0)->Name(), "c");
}

// Other trees a script builds: arrays nested in arrays are freed whatever
// their depth; components owned one by another stop at a depth the
// components' own walks take.
TEST(ScriptBuiltTrees, NestedArraysAndOwnedComponents)
{
    EXPECT_EQ(RunPascal("var a, b: Variant; i: Integer;\n"
                        "begin\n"
                        "  a := VarArrayCreate([0, 0], varVariant);\n"
                        "  for i := 1 to 200000 do begin b := VarArrayCreate([0, 0], varVariant); b[0] := a; a := b end;\n"
                        "  a := 0; b := 0; Out := 'freed'\n"
                        "end."),
              "freed");
    EXPECT_EQ(RunPascal("var r, c: TComponent; i: Integer;\n"
                        "begin\n"
                        "  r := TComponent.Create(nil); c := r;\n"
                        "  try for i := 1 to 200000 do c := TComponent.Create(c) except Out := ExceptionMessage end;\n"
                        "  r.Free; r := TComponent.Create(nil); c := r; for i := 1 to 3000 do c := TComponent.Create(c);\n"
                        "  r.Free; Out := Out + ';freed'\n"
                        "end."),
              "Components nested too deep;freed");
}

// Errors of the C++ library that a built-in lets through are the script's
// run-time errors: its try statement catches them in every language, and
// without one the host sees the script's error.
TEST(ScriptErrors, LibraryErrorsAreTheScriptsOwn)
{
    struct TLangCase {
        const char* Lang;
        const char* Text;
    } langs[] = {
        {"PascalScript", "begin try Fail(K) except Out := ExceptionClassName + ': ' + ExceptionMessage end end."},
        {"C++Script", "{ try { Fail(K); } except { Out = ExceptionClassName + \": \" + ExceptionMessage; } }"},
        {"JScript", "try { Fail(K); } except { Out = ExceptionClassName + \": \" + ExceptionMessage; }"},
        {"BasicScript", "Try\nFail(K)\nCatch\nOut = ExceptionClassName & \": \" & ExceptionMessage\nEnd Try\n"},
    };
    struct TErr {
        int Kind;
        const char* Caught;
    } errs[] = {{0, "EOutOfMemory: Out of memory"},
                {1, "EOutOfMemory: Out of memory"},
                {2, "Exception: map::at"}};
    auto fail = [](rtl::TObject*, const rtl::TClassInfo*, const std::string&, qs::TqsMethodHelper* c) -> Variant {
        switch (c->GetParam(0).AsInteger()) {
        case 0: throw std::bad_alloc();
        case 1: throw std::length_error("basic_string::_M_create");
        default: throw std::out_of_range("map::at");
        }
    };
    for (const TLangCase& l : langs)
        for (const TErr& e : errs) {
            auto s = ModuleScript(l.Lang);
            s->AddVariable("K", "Integer", Variant(e.Kind));
            s->AddMethod("procedure Fail(Kind: Integer)", fail);
            auto r = CompileAndRun(*s, l.Text);
            ASSERT_TRUE(r.Compiled) << l.Lang << ": " << r.ErrorMsg << " at " << r.ErrorPos;
            EXPECT_EQ(r.RuntimeError, "") << l.Lang << " " << e.Kind;
            EXPECT_EQ(Str(*s, "Out"), e.Caught) << l.Lang << " " << e.Kind;

            auto bare = ModuleScript(l.Lang);
            bare->AddVariable("K", "Integer", Variant(e.Kind));
            bare->AddMethod("procedure Fail(Kind: Integer)", fail);
            const std::string lang = l.Lang;
            bare->SetText(lang == "PascalScript" ? "begin Fail(K) end." : lang == "C++Script" ? "{ Fail(K); }"
                                                  : lang == "JScript"   ? "Fail(K);"
                                                                        : "Fail(K)\n");
            ASSERT_TRUE(bare->Compile()) << l.Lang;
            EXPECT_THROW(bare->Execute(), rtl::Exception) << l.Lang << " " << e.Kind;
        }
}

// Files whose size is not known before they are read load up to the
// bound: a process file in whole; a device that never ends is refused.
TEST(ScriptErrors, FilesOfUnknownSizeLoadWithinTheBound)
{
    EXPECT_EQ(RunPascal("var L: TStringList; M: TMemoryStream;\n"
                        "begin\n"
                        "  M := TMemoryStream.Create; M.LoadFromFile('/proc/self/status');\n"
                        "  if M.Size > 0 then Out := 'read';\n"
                        "  L := TStringList.Create; L.LoadFromFile('/proc/self/status');\n"
                        "  if L.Count > 0 then Out := Out + ',list';\n"
                        "  try L.LoadFromFile('/dev/zero') except Out := Out + ';' + ExceptionMessage end;\n"
                        "  try M.LoadFromFile('/dev/zero') except Out := Out + ';' + ExceptionMessage end;\n"
                        "  Out := Out + ';' + IntToStr(L.Count)\n"
                        "end."),
              "read,list;Cannot open file \"/dev/zero\". Not a regular file;"
              "Cannot open file \"/dev/zero\". Not a regular file;" + std::to_string([] {
                  // The list keeps what it held: the lines of the status file.
                  rtl::TStringList l;
                  l.LoadFromFile("/proc/self/status");
                  return l.Count();
              }()));
}

// Each built-in that grows something stops at its bound in one statement
// or in a doubling loop, with an error the script catches.
TEST(BoundedBuiltins, GrowthStopsAtTheBound)
{
    struct TCase {
        const char* Name;
        const char* Body;
    } cases[] = {
        {"Insert", "s := StringOfX(40000000); Insert(s, s, 1);"},
        {"Inc", "s := StringOfX(40000000); Inc(s, s);"},
        {"Format by index", "s := StringOfX(1000000); t := ''; for i := 1 to 100 do t := t + '%0:s'; s := Format(t, [s]);"},
        {"Format", "s := StringOfX(40000000); s := Format('%s%s', [s, s]);"},
        {"FormatDateTime", "t := 'c '; for i := 1 to 23 do t := t + t; s := FormatDateTime(t, Now);"},
        {"SetLength text", "s := ''; SetLength(s, 2147483647);"},
        {"SetLength array", "a := VarArrayCreate([0, 1], varVariant); SetLength(a, 2147483647);"},
        {"SetLength matrix", "a := VarArrayCreate([0, 99, 0, 1], varVariant); SetLength(a, 1000000);"},
        {"Position then Write", "M := TMemoryStream.Create; M.Position := 2147483647; M.Write('x', 1);"},
        {"Seek then Write", "M := TMemoryStream.Create; M.Seek(2000000000, soFromBeginning); M.Write('x', 1);"},
        {"XML attribute", "X := TqsXMLItem.Create; s := StringOfX(20000000); X.Prop['a'] := s; X.Prop['b'] := s;\n"
                          "  X.Prop['c'] := s; X.Prop['d'] := s;"},
        {"CopyFrom doubling", "M := TMemoryStream.Create; N := TMemoryStream.Create; M.Write('ab', 2);\n"
                              "  while True do begin N.CopyFrom(M, 0); M.CopyFrom(N, 0) end;"},
    };
    for (const TCase& c : cases) {
        auto s = ModuleScript();
        s->AddMethod("function StringOfX(n: Integer): String",
                     [](rtl::TObject*, const rtl::TClassInfo*, const std::string&, qs::TqsMethodHelper* h) {
                         return Variant(std::string(static_cast<size_t>(h->GetParam(0).AsInteger()), 'x'));
                     });
        auto r = CompileAndRun(*s, std::string("var s, t, a: Variant; i: Integer; M, N: TMemoryStream; X: TqsXMLItem;\nbegin\n  try ") + c.Body +
                                       " except Out := ExceptionClassName + ': ' + ExceptionMessage end\nend.");
        ASSERT_TRUE(r.Compiled) << c.Name << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(r.RuntimeError, "") << c.Name;
        EXPECT_EQ(Str(*s, "Out"), "EOutOfMemory: Out of memory") << c.Name;
    }
    // Within the bound the length asked for is the length given.
    EXPECT_EQ(RunPascal("var s: String; a: Variant;\n"
                        "begin SetLength(s, 20000000); a := VarArrayCreate([0, 1], varVariant); SetLength(a, 5);\n"
                        "  Out := IntToStr(Length(s)) + ';' + IntToStr(Length(a)) end."),
              "20000000;5");
}

// Format and FormatDateTime build any result within the bound, however
// many directives or letters the pattern holds: the bound counts what each
// one can write, not a field's largest width for every '%' or letter.
TEST(BoundedBuiltins, ManyDirectivesWithASmallResultAreBuilt)
{
    struct TCase {
        const char* Name;
        const char* Body;
        const char* Expected;
    } cases[] = {
        {"escapes", "for i := 1 to 334 do t := t + '%%'; Out := IntToStr(Length(Format(t, [0])))", "334"},
        {"indexed", "for i := 1 to 2000 do t := t + '%0:d'; s := Format(t, [7]); Out := IntToStr(Length(s)) + Copy(s, 1, 3)",
         "2000777"},
        {"widths", "for i := 1 to 1000 do t := t + '%3d'; Out := IntToStr(Length(Format(t + '%s', [1, 2])))", ""},
        {"one argument for many", "for i := 1 to 1024 do t := t + '%s'; Out := Format(t, ['x'])", ""},
        {"quoted date text", "t := 'q'; for i := 1 to 21 do t := t + t; Out := IntToStr(Length(FormatDateTime('\"' + t + '\"', Now)))",
         "2097152"},
        {"am/pm", "t := 'am/pm'; for i := 1 to 21 do t := t + t; Out := IntToStr(Length(FormatDateTime(t, EncodeTime(9, 0, 0, 0))))",
         "4194304"},
    };
    for (const TCase& c : cases) {
        const std::string out = RunPascal(std::string("var s, t: String; i: Integer;\nbegin\n  t := ''; try ") + c.Body +
                                          " except Out := ExceptionClassName end\nend.");
        EXPECT_EQ(out, *c.Expected ? c.Expected : "EConvertError") << c.Name;
    }
}

// A date pattern of long runs of one letter is read in one pass: an hour,
// an "a" and a quote each take only the letters they use.
TEST(BoundedBuiltins, DatePatternsOfLongRunsReadInLinearTime)
{
    struct TCase {
        char Letter;
        size_t Length;
        std::string Expected;
    } cases[] = {
        {'a', 2000000, std::string(2000000, 'a')},
        {'h', 2000000, [] {
             std::string r;
             for (int i = 0; i < 1000000; ++i) r += "13";
             return r;
         }()},
        {'\'', 2000000, ""},
    };
    for (const TCase& c : cases) {
        auto s = ModuleScript();
        s->AddVariable("Pattern", "String", Variant(std::string(c.Length, c.Letter)));
        const auto start = std::chrono::steady_clock::now();
        auto r = CompileAndRun(*s, "begin Out := FormatDateTime(Pattern, EncodeDate(2024, 2, 29) + EncodeTime(13, 5, 0, 0)) end.");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
        EXPECT_EQ(r.RuntimeError, "") << c.Letter;
        EXPECT_TRUE(Str(*s, "Out") == c.Expected) << c.Letter;
        EXPECT_LT(seconds, 60.0) << c.Letter;  // a hang guard: a second or so when linear
    }
}

// Dates outside the years 1 to 9999 are refused as EncodeDate refuses
// them, never shown as a wrong date.
TEST(DatesAndMasks, DatesOutsideTheCalendarRaise)
{
    const char* const decode = "Invalid argument to date decode";
    for (double value : {1e308, -1e308, std::numeric_limits<double>::infinity(), std::nan(""), 2958466.0, -693594.0}) {
        auto s = ModuleScript();
        s->AddVariable("V", "Variant", Variant(value));
        auto r = CompileAndRun(*s, "var y, m, d, h, mi, sec, ms: Integer;\n"
                                   "begin\n"
                                   "  try Out := DateToStr(V) except Out := ExceptionMessage end;\n"
                                   "  try DecodeDate(V, y, m, d) except Out := Out + ';' + ExceptionMessage end;\n"
                                   "  try DecodeTime(V, h, mi, sec, ms) except Out := Out + ';' + ExceptionMessage end;\n"
                                   "  try Out := Out + FormatDateTime('yyyy', V) except Out := Out + ';' + ExceptionMessage end;\n"
                                   "  try Out := Out + IntToStr(DayOfWeek(V)) except Out := Out + ';' + ExceptionMessage end\n"
                                   "end.");
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
        EXPECT_EQ(Str(*s, "Out"), std::string(decode) + ";" + decode + ";" + decode + ";" + decode + ";" + decode) << value;
    }
    EXPECT_EQ(RunPascal("var y, m, d: Integer;\n"
                        "begin DecodeDate(EncodeDate(9999, 12, 31), y, m, d); Out := IntToStr(y) + IntToStr(m) + IntToStr(d);\n"
                        "  DecodeDate(EncodeDate(1, 1, 1), y, m, d); Out := Out + ';' + IntToStr(y) + IntToStr(m) + IntToStr(d) end."),
              "99991231;111");
    // DaysInMonth of a month outside the year answered 0.
    EXPECT_EQ(RunPascal("begin Out := IntToStr(DaysInMonth(2024, 12));\n"
                        "  try Out := Out + IntToStr(DaysInMonth(2024, 13)) except Out := Out + ';' + ExceptionMessage end;\n"
                        "  try Out := Out + IntToStr(DaysInMonth(2024, 0)) except Out := Out + ';' + ExceptionMessage end end."),
              "31;Invalid argument to date encode;Invalid argument to date encode");
}

// Sin, Cos and Frac of an infinite or undefined argument raise as Tan
// does; of a finite one they answer.  Exp past the largest double raises
// as Ln(0) does (it answered infinity).
TEST(DatesAndMasks, MathOfNoNumberRaises)
{
    for (double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("")}) {
        auto s = ModuleScript();
        s->AddVariable("V", "Variant", Variant(value));
        auto r = CompileAndRun(*s, "begin\n"
                                   "  try Out := FloatToStr(Sin(V)) except Out := ExceptionMessage end;\n"
                                   "  try Out := Out + FloatToStr(Cos(V)) except Out := Out + ';' + ExceptionMessage end;\n"
                                   "  try Out := Out + FloatToStr(Frac(V)) except Out := Out + ';' + ExceptionMessage end;\n"
                                   "  try Out := Out + FloatToStr(Tan(V)) except Out := Out + ';' + ExceptionMessage end\n"
                                   "end.");
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
        EXPECT_EQ(Str(*s, "Out"), "Invalid floating point operation;Invalid floating point operation;"
                                  "Invalid floating point operation;Invalid floating point operation")
            << value;
    }
    EXPECT_EQ(RunPascal("begin Out := FloatToStr(Sin(0)) + ';' + FloatToStr(Cos(0)) + ';' + FloatToStr(Frac(2.5)) end."),
              "0;1;0.5");
    EXPECT_EQ(RunPascal("begin try Out := FloatToStr(Exp(1000)) except Out := ExceptionMessage end;\n"
                        "  if (Exp(709) > 8.2184E307) and (Exp(709) < 8.2185E307) then Out := Out + ';e^709' end."),
              "Floating point overflow;e^709");
}

TEST(DatesAndMasks, EditMasksReadCharactersAndKeepDirectivesOutOfTheText)
{
    struct TCase {
        const char* Mask;
        const char* Value;
        const char* Expected;
    } cases[] = {
        {"00-00", "a\xC3\xA9", "a\xC3\xA9-  "},
        {"!99/99/0000;1;_", "12", "12/__/____"},
        {"!99/99/0000;1;_", "12/05/2024", "12/05/2024"},
        {">LL-ll;0;\xE2\x80\xA2", "\xC3\xB1" "a\xC3\xA9", "\xC3\x91" "A-\xC3\x89\xE2\x80\xA2"},
        {"\\!00", "7", "!7 "},
    };
    for (const TCase& c : cases) {
        auto s = ModuleScript();
        s->AddVariable("Mask", "String", Variant(std::string(c.Mask)));
        s->AddVariable("Value", "String", Variant(std::string(c.Value)));
        auto r = CompileAndRun(*s, "begin Out := FormatMaskText(Mask, Value) end.");
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg;
        EXPECT_EQ(r.RuntimeError, "") << c.Mask;
        EXPECT_EQ(Str(*s, "Out"), c.Expected) << c.Mask << " / " << c.Value;
    }
}

// A character code beyond Unicode written in a literal compiled to the
// stand-in character U+FFFD, where Chr of the same code raises.
TEST(ScriptErrors, CharacterCodesBeyondUnicodeInLiteralsAreRefused)
{
    const struct {
        const char* Lang;
        const char* Text;
        const char* Out;
    } cases[] = {
        {"PascalScript", "begin Out := #99999999 end.", "Character code out of range (99999999)"},
        {"PascalScript", "begin Out := 'a'#$110000 end.", "Character code out of range ($110000)"},
        {"PascalScript", "begin Out := #99999999999999999999 end.", "Character code out of range (99999999999999999999)"},
        {"JScript", "Out = \"a\\x110000\";", "Character code out of range (\\x110000)"},
    };
    for (const auto& c : cases) {
        auto s = ModuleScript(c.Lang);
        auto r = CompileAndRun(*s, c.Text);
        EXPECT_FALSE(r.Compiled) << c.Text;
        EXPECT_EQ(r.ErrorMsg, c.Out) << c.Text;
        EXPECT_EQ(r.ErrorPos.rfind("1:", 0), 0u) << c.Text << ": " << r.ErrorPos;
    }
    EXPECT_EQ(RunPascal("begin Out := #$10FFFF#0 end."), std::string("\xF4\x8F\xBF\xBF\0", 5));
}

// A compile error quoted the whole bad token: a literal of a million digits
// gave a message of a million bytes.  The message is cut at 4,096 bytes, as
// the script's own ExceptionMessage is, and still names the token.
TEST(ScriptErrors, ACompileErrorQuotesALongTokenCutShort)
{
    auto s = ModuleScript();
    auto r = CompileAndRun(*s, "var x: Variant; begin x := " + std::string(1000000, '9') + "; Out := VarToStr(x) end.");
    EXPECT_FALSE(r.Compiled);
    EXPECT_LE(r.ErrorMsg.size(), 4096u + 3u);
    EXPECT_EQ(r.ErrorMsg.rfind("'999", 0), 0u) << r.ErrorMsg.substr(0, 80);
    EXPECT_EQ(r.ErrorMsg.substr(r.ErrorMsg.size() - 3), "...");
}

// Arguments outside what a built-in can mean: Chr(-1) gave the stand-in
// character U+FFFD, a negative stream Position was ignored without a word
// and Seek before the start answered -1.  Each is the script's error now,
// and the stream keeps its position.
TEST(ScriptErrors, ArgumentsOutsideTheirRangeAreRefused)
{
    struct TCase {
        const char* Call;
        const char* Error;
    } cases[] = {
        {"Out := Chr(-1)", "Character code out of range (-1)"},
        {"Out := Chr($110000)", "Character code out of range (1114112)"},
        {"m.Position := -1", "Stream position out of range (-1)"},
        {"m.Seek(-1, 0)", "Stream position out of range (-1)"},
        {"m.Seek(-6, 1)", "Stream position out of range (-3)"},
        {"m.Seek(-11, 2)", "Stream position out of range (-1)"},
        {"m.Seek(-3, 1); Out := 'at 0'", ""},
    };
    for (const TCase& c : cases) {
        const std::string out = RunPascal(std::string("var m: TMemoryStream;\n"
                                                      "begin m := TMemoryStream.Create; m.Write('0123456789', 10); m.Position := 3;\n"
                                                      "  try ") + c.Call + " except Out := ExceptionMessage end;\n"
                                                      "  Out := Out + ' ' + IntToStr(m.Position); m.Free;\nend.");
        EXPECT_EQ(out, *c.Error ? std::string(c.Error) + " 3" : "at 0 0") << c.Call;
    }
    EXPECT_EQ(RunPascal("begin Out := Chr(0) + Chr($10FFFF) end."), std::string("\0\xF4\x8F\xBF\xBF", 5));
}

} // namespace

} // namespace bounded_builtins_test
