// Bad input never crashes or hangs: unterminated strings and comments,
// deep nesting, long expressions, a megabyte of script, random bytes, and
// endless loops under a step limit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "HangGuard.h"
#include "ScriptTestUtil.h"
#include "platform/rtl/Streams.h"

using namespace qstest;

namespace {

const char* const kLanguages[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};

struct TStepLimit {
    explicit TStepLimit(int64_t n) { qs::SetStepLimit(n); }
    ~TStepLimit() { qs::SetStepLimit(-1); }
};

TEST(Robustness, UnterminatedStringsAndComments)
{
    // An unclosed block comment swallows the rest: in JScript that leaves
    // an empty, valid program.
    const char* texts[] = {"x := 'abc", "x = \"abc", "x = \"a\\\" + 1 +", "{ never closed", "y = 1 + /* never closed",
                           "(* never", "begin x := 1 { end.", "x = 1 /\\ open"};
    for (const char* lang : kLanguages)
        for (const char* t : texts) {
            auto s = NewScript(lang);
            s->SetText(t);
            EXPECT_FALSE(s->Compile()) << lang << ": " << t;
            EXPECT_FALSE(s->ErrorMsg().empty()) << lang << ": " << t;
        }
}

TEST(Robustness, DeepNestingIsACompileError)
{
    std::string deep = "begin x := " + std::string(100000, '(') + "1" + std::string(100000, ')') + " end.";
    auto s = NewScript("PascalScript");
    s->AddVariable("x", "Variant", qs::Variant());
    s->SetText(deep);
    EXPECT_FALSE(s->Compile());
    EXPECT_EQ(s->ErrorMsg(), "Nesting too deep");

    std::string blocks;
    for (int i = 0; i < 20000; ++i) blocks += "begin ";
    auto b = NewScript("PascalScript");
    b->SetText(blocks);
    EXPECT_FALSE(b->Compile());

    std::string il = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < 50000; ++i) il += "<compoundstmt>";
    auto c = NewScript("PascalScript");
    rtl::TStringStream st(il);
    EXPECT_FALSE(c->SetILCode(st));
    EXPECT_EQ(c->ErrorMsg(), "Invalid file format");
}

TEST(Robustness, LongExpressions)
{
    std::string sum = "1";
    for (int i = 0; i < 1500; ++i) sum += " + 1";
    auto s = NewScript("PascalScript");
    EXPECT_EQ(s->Evaluate(sum).AsInteger(), 1501);

    std::string huge = "1";
    for (int i = 0; i < 40000; ++i) huge += " + 1";
    qs::Variant v = s->Evaluate(huge);
    EXPECT_TRUE(s->EvaluteRiseError());
    EXPECT_EQ(rtl::VarToStr(v), "Expression too complex");
}

TEST(Robustness, MegabyteScript)
{
    std::string text = "var x: Integer;\nbegin\n";
    while (text.size() < (1u << 20)) text += "  x := x + 1; x := x - 1; x := x + 2;\n";
    text += "end.\n";
    auto s = NewScript("PascalScript");
    auto start = std::chrono::steady_clock::now();
    auto r = CompileAndRun(*s, text);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "");
    EXPECT_GT(rtl::StrToInt(Str(*s, "x")), 50000);
    // Only a guard against quadratic work: about 5 s on an idle machine,
    // many times that while CTest runs other tests beside it.
    std::printf("a megabyte script compiled and run: %.1f s\n", seconds);
    EXPECT_LT(seconds, 300.0);
}

// Beyond 4 MB a script is refused before it is read, in every language and
// in a unit; up to it, it compiles.
TEST(Robustness, ScriptsOverFourMegabytesAreACompileError)
{
    const std::string padding((4u << 20) - 20, ' ');
    for (const char* lang : kLanguages) {
        auto s = NewScript(lang);
        auto r = CompileAndRun(*s, std::string(lang) == "PascalScript" ? "begin end." + padding + std::string(11, ' ')
                                                                       : padding + std::string(21, ' '));
        EXPECT_FALSE(r.Compiled) << lang;
        EXPECT_EQ(r.ErrorMsg, "Script too large (more than 4 MB)") << lang;
        EXPECT_EQ(r.ErrorPos, "1:1") << lang;
    }
    auto fits = NewScript("PascalScript");
    auto ok = CompileAndRun(*fits, "begin end." + padding);
    EXPECT_TRUE(ok.Compiled) << ok.ErrorMsg;

    auto withUnit = NewScript("PascalScript");
    withUnit->OnGetUnit = [&](qs::TqsScript*, const std::string&, std::string& text) {
        text = padding + std::string(21, ' ');
    };
    auto u = CompileAndRun(*withUnit, "uses 'big.pas';\nbegin end.");
    EXPECT_FALSE(u.Compiled);
    EXPECT_EQ(u.ErrorMsg, "Script too large (more than 4 MB)") << u.ErrorPos;
    EXPECT_EQ(withUnit->ErrorUnit(), "big.pas");
}

TEST(Robustness, EndlessLoopsStopAtTheStepLimit)
{
    const char* loops[][2] = {{"PascalScript", "begin while True do ; end."},
                              {"PascalScript", "procedure P; begin repeat until False end; begin P end."},
                              {"C++Script", "{ for (;1;) ; }"},
                              {"JScript", "do x = 1; while (1 == 1);"},
                              {"BasicScript", "For i = 1 To 2 Step 0\r\nNext"}};
    for (auto& l : loops) {
        TStepLimit limit(100000);
        auto s = NewScript(l[0]);
        auto r = CompileAndRun(*s, l[1]);
        EXPECT_TRUE(r.Compiled) << l[1] << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(r.RuntimeError, "Step limit exceeded") << l[1];
    }
}

// Every loop form with an empty body reaches the host's line hook once per
// iteration, so that the host can stop it; the step limit is only a hang
// guard here.
TEST(Robustness, EmptyEndlessLoopsReachTheLineHook)
{
    const char* loops[][2] = {{"PascalScript", "begin while True do ; end."},
                              {"PascalScript", "begin repeat until False end."},
                              {"PascalScript", "var i: Integer; begin for i := 1 to 2147483647 do ; end."},
                              {"PascalScript", "var i: Integer; begin for i := 0 downto -2147483647 do ; end."},
                              {"PascalScript", "begin while True do begin end end."},
                              {"C++Script", "{ for (;1;) ; }"},
                              {"C++Script", "{ while (1) { continue; } }"},
                              {"C++Script", "{ do ; while (1); }"},
                              {"JScript", "while (true) {}"},
                              {"JScript", "do {} while (1 == 1);"},
                              {"JScript", "for (;1;) {}"},
                              {"BasicScript", "While True\r\nWend"},
                              {"BasicScript", "Do\r\nLoop Until False"},
                              {"BasicScript", "For i = 1 To 2 Step 0\r\nNext"}};
    for (auto& l : loops) {
        TStepLimit limit(10000000);
        auto s = NewScript(l[0]);
        int calls = 0;
        s->OnRunLine = [&](qs::TqsScript*, const std::string&, const std::string&) {
            if (++calls == 1000) s->Terminate();
        };
        auto r = CompileAndRun(*s, l[1]);
        EXPECT_TRUE(r.Compiled) << l[1] << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(r.RuntimeError, "") << l[1];
        EXPECT_EQ(calls, 1000) << l[1];
    }
}

TEST(Robustness, RandomBytesAndMutatedPrograms)
{
    std::mt19937 rng(20240611);
    const std::string alphabet = "begin end; := + - * / ( ) [ ] { } ' \" # $ 0x 1 2.5 x y if then else while do "
                                 "for to var function procedure return try except finally with case of \r\n";
    for (int round = 0; round < 400; ++round) {
        std::string text;
        int len = static_cast<int>(rng() % 200);
        for (int i = 0; i < len; ++i)
            text += (round % 2) ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
        for (const char* lang : kLanguages) {
            TStepLimit limit(10000);
            auto s = NewScript(lang);
            CompileAndRun(*s, text);  // any outcome but a crash or a hang
            rtl::TStringStream st(text);
            auto il = NewScript(lang);
            il->SetILCode(st);
        }
    }
}

} // namespace

// Nesting and expression lengths that generated scripts reach compile and
// run: four hundred nested blocks and brackets in every language, sums of
// twenty thousand terms.
TEST(Robustness, DeepButReasonableNestingRuns)
{
    // Nesting is limited by the parser's stack guard; the address
    // sanitizer's larger frames reach it at a smaller depth.
#ifdef __SANITIZE_ADDRESS__
    const int depth = 50;
#else
    const int depth = 400;
#endif
    struct TCase {
        const char* Lang;
        std::string Open, Close, Body;
    } cases[] = {
        {"PascalScript", "begin ", " end", "x := x + 1;"},
        {"C++Script", "{ ", " }", "x = x + 1;"},
        {"JScript", "{ ", " }", "x = x + 1;"},
        {"BasicScript", "If x >= 0 Then\n", "End If\n", "x = x + 1\n"},
    };
    for (const TCase& c : cases) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += c.Open;
        text += c.Body;
        for (int i = 0; i < depth; ++i) text += c.Close;
        if (std::string(c.Lang) == "PascalScript") text += ".";
        auto s = NewScript(c.Lang);
        s->AddVariable("x", "Variant", qs::Variant(int32_t{0}));
        auto r = CompileAndRun(*s, text);
        ASSERT_TRUE(r.Compiled) << c.Lang << ": " << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(r.RuntimeError, "") << c.Lang;
        EXPECT_EQ(Str(*s, "x"), "1") << c.Lang;
    }

    auto s = NewScript("PascalScript");
    const std::string brackets = std::string(depth, '(') + "2" + std::string(depth, ')') + " * 3";
    EXPECT_EQ(rtl::VarToStr(s->Evaluate(brackets)), "6");
    std::string sum = "1";
    for (int i = 0; i < 19999; ++i) sum += " + 1";
    EXPECT_EQ(rtl::VarToStr(s->Evaluate(sum)), "20000");
    EXPECT_FALSE(s->EvaluteRiseError());
}

namespace {

// Compiles and runs a text with a Variant x, checks that it leaves x as
// expected and answers the seconds it took.
double RunsToX(const std::string& lang, const std::string& text, const std::string& x)
{
    auto s = NewScript(lang);
    s->AddVariable("x", "Variant", qs::Variant(int32_t{0}));
    auto start = std::chrono::steady_clock::now();
    auto r = CompileAndRun(*s, text);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(r.Compiled) << lang << ": " << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(r.RuntimeError, "") << lang;
    EXPECT_EQ(Str(*s, "x"), x) << lang;
    return seconds;
}

// Forty thousand statements compile and run in every language, one per
// line and all on one line.
TEST(Robustness, FortyThousandStatementsInEveryLanguage)
{
    struct TCase {
        const char* Lang;
        const char* Open;
        const char* Stmt;
        const char* Close;
    } cases[] = {
        {"PascalScript", "begin\n", "x := x + 1;", "end."},
        {"C++Script", "{\n", "x = x + 1;", "}"},
        {"JScript", "", "x = x + 1;", ""},
        {"BasicScript", "", "x = x + 1", ""},
    };
    for (const TCase& c : cases)
        for (const char* sep : {"\n", " "}) {
            const bool basicOneLine = std::string(c.Lang) == "BasicScript" && *sep == ' ';
            std::string text = c.Open;
            for (int i = 0; i < 40000; ++i) {
                text += c.Stmt;
                text += basicOneLine ? " : " : sep;
            }
            if (basicOneLine) text += "x = x";
            text += c.Close;
            const double seconds = RunsToX(c.Lang, text, "40000");
            EXPECT_LT(seconds, 300.0) << c.Lang;  // a hang guard only
        }
}

// Nesting far beyond what scripts write, in every language and in each
// nesting construct, is refused with a compile error, never a crash.
TEST(Robustness, DeepNestingInEveryLanguageIsACompileError)
{
    const int depth = 20000;
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        r.reserve(s.size() * static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    struct TCase {
        const char* Lang;
        std::string Text;
    } cases[] = {
        {"PascalScript", "begin " + repeat("if x = 0 then ", depth) + "x := 1 end."},
        {"PascalScript", "begin " + repeat("while x > 0 do ", depth) + "x := 1 end."},
        {"PascalScript", "begin x := " + repeat("not ", depth) + "1 end."},
        {"PascalScript", "begin x := " + repeat("F(", depth) + "1" + repeat(")", depth) + " end."},
        {"C++Script", "{ x = " + repeat("(", depth) + "1" + repeat(")", depth) + "; }"},
        {"C++Script", repeat("{ ", depth) + repeat("} ", depth)},
        {"C++Script", "{ x = " + repeat("!", depth) + "1; }"},
        {"JScript", "x = " + repeat("(", depth) + "1" + repeat(")", depth) + ";"},
        {"JScript", repeat("if (x == 0) ", depth) + "x = 1;"},
        {"JScript", repeat("function F() { ", depth) + repeat("} ", depth)},
        {"BasicScript", "x = " + repeat("(", depth) + "1" + repeat(")", depth)},
        {"BasicScript", repeat("If x = 0 Then\n", depth) + repeat("End If\n", depth)},
        {"BasicScript", repeat("While x > 0\n", depth) + repeat("Wend\n", depth)},
    };
    for (const TCase& c : cases) {
        auto s = NewScript(c.Lang);
        s->AddVariable("x", "Variant", qs::Variant(int32_t{0}));
        s->SetText(c.Text);
        EXPECT_FALSE(s->Compile()) << c.Lang << ": " << c.Text.substr(0, 40);
        EXPECT_EQ(s->ErrorMsg(), "Nesting too deep") << c.Lang << ": " << c.Text.substr(0, 40);
    }
}


// An else-if chain is a list of arms, not nesting: twenty thousand arms
// compile (about 750 did), run the arm whose condition holds or the last
// else, and free, in each language.
TEST(Robustness, LongElseIfChainsCompileAndRun)
{
    const int arms = 20000;
    struct TCase {
        const char* Lang;
        const char* Head;
        const char* Arm;   // printf pattern of one arm, %d its number
        const char* Tail;
    } cases[] = {
        {"PascalScript", "begin if x = -1 then y := -1", " else if x = %d then y := %d", " else y := -2 end."},
        {"JScript", "if (x == -1) y = -1;", " else if (x == %d) y = %d;", " else y = -2;"},
        {"C++Script", "{ if (x == -1) y = -1;", " else if (x == %d) y = %d;", " else y = -2; }"},
        {"BasicScript", "If x = -1 Then\n  y = -1\n", "ElseIf x = %d Then\n  y = %d\n", "Else\n  y = -2\nEnd If\n"},
    };
    for (const TCase& c : cases) {
        std::string text = c.Head;
        char arm[96];
        for (int i = 0; i < arms; ++i) {
            std::snprintf(arm, sizeof arm, c.Arm, i, i);
            text += arm;
        }
        text += c.Tail;
        for (const int x : {arms - 1, 7, arms + 5}) {
            auto s = NewScript(c.Lang);
            s->AddVariable("x", "Variant", qs::Variant(int32_t{x}));
            s->AddVariable("y", "Variant", qs::Variant(int32_t{0}));
            auto r = CompileAndRun(*s, text);
            ASSERT_TRUE(r.Compiled) << c.Lang << ": " << r.ErrorMsg;
            EXPECT_EQ(r.RuntimeError, "") << c.Lang;
            EXPECT_EQ(s->Find("y")->GetValue().AsInt64(), x < arms ? x : -2) << c.Lang << " x=" << x;
        }
    }
}

// Forty thousand declared variables, in the main block and in a routine:
// each declaration's type is resolved without searching the whole program
// again, so that compiling stays linear.
TEST(Robustness, FortyThousandDeclarationsInEveryLanguage)
{
    struct TCase {
        const char* Lang;
        const char* Decl;  // %d: the variable's number
        const char* Tail;
    } cases[] = {
        {"PascalScript", "var v%d: Integer;\n", "procedure P;\nvar w0: Integer; w1: Integer;\nbegin w1 := 1 end;\nbegin v39999 := 7; P; x := v39999 end."},
        {"C++Script", "int v%d;\n", "{ v39999 = 7; x = v39999; }"},
        {"JScript", "var v%d;\n", "v39999 = 7; x = v39999;"},
        {"BasicScript", "Dim v%d As Integer\n", "v39999 = 7\nx = v39999\n"},
    };
    for (const TCase& c : cases) {
        std::string text;
        char line[64];
        for (int i = 0; i < 40000; ++i) {
            std::snprintf(line, sizeof line, c.Decl, i);
            text += line;
        }
        text += c.Tail;
        const double seconds = RunsToX(c.Lang, text, "7");
        std::printf("%s: forty thousand declarations compiled and run in %.1f s\n", c.Lang, seconds);
        EXPECT_LT(seconds, 60.0) << c.Lang;  // a hang guard; about a second when linear
    }
}


// A declaration listing its names before the type looked through the
// whole list again for each name (for its array bounds and initialiser):
// 20,000 names took 18 s to compile, 60,000 more than two minutes.  Sixty
// thousand names in one variable list now compile in the time as many
// declarations of one name take (a few seconds), twenty thousand names
// sharing one array type and twenty thousand parameters of one routine in
// about a second each.
TEST(Robustness, SixtyThousandNamesInOneDeclarationList)
{
    auto names = [](const char* prefix, int count) {
        std::string list;
        for (int i = 0; i < count; ++i) list += (i ? ", " : "") + std::string(prefix) + std::to_string(i);
        return list;
    };
    const std::pair<std::string, const char*> cases[] = {
        {"var " + names("v", 60000) + ": Integer;\nbegin v59999 := 7; x := v59999 + v0 end.", "7"},
        {"var " + names("w", 20000) + ": array[0..1] of Integer;\nbegin w19999[1] := 7; x := w19999[1] + w0[1] end.", "7"},
        {"procedure P(" + names("a", 20000) + ": Integer);\nbegin x := 7 end;\nbegin x := 8 end.", "8"},
    };
    for (const auto& [text, x] : cases) {
        const double seconds = RunsToX("PascalScript", text, x);
        EXPECT_LT(seconds, tectest::HangGuardSeconds(60)) << text.substr(0, 40);  // a hang guard only
    }
}

// Units that include one another in a long chain share the parser's stack
// budget: a chain far too long is a compile error naming a unit, not a
// crash; a chain of a few dozen compiles (a few hundred where stack frames
// have their ordinary size).
TEST(Robustness, LongChainsOfUnits)
{
    const int fits = tectest::kSanitizedBuild ? 40 : 200;
    for (int length : {fits, 20000}) {
        auto s = NewScript("PascalScript");
        s->AddVariable("x", "Variant", qs::Variant(int32_t{0}));
        s->OnGetUnit = [length](qs::TqsScript*, const std::string& name, std::string& text) {
            const int k = std::atoi(name.c_str() + 1);
            text = k < length ? "uses 'u" + std::to_string(k + 1) + "'; begin end."
                              : "procedure Last; begin x := 1 end; begin end.";
        };
        auto r = CompileAndRun(*s, "uses 'u1'; begin Last end.");
        if (length == fits) {
            ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
            EXPECT_EQ(Str(*s, "x"), "1");
        } else {
            EXPECT_FALSE(r.Compiled);
            EXPECT_EQ(r.ErrorMsg, "Nesting too deep");
            EXPECT_FALSE(s->ErrorUnit().empty());
        }
    }
}

// A unit file named in several ways (a folder step, a doubled slash, a
// way out and back in, a link, and a unit naming itself so) was read and
// embedded once per spelling: a unit listing its own spellings grew the
// program with each.  A file is included once, however it is named.
TEST(Robustness, AUnitFileIsIncludedOnceUnderEveryName)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tec-unit-names-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    const std::string d = dir.string();
    fs::create_symlink(dir / "v.pas", dir / "link.pas");
    const std::string spellings[] = {d + "/v.pas", d + "/./v.pas", d + "//v.pas", d + "/sub/../v.pas", d + "/link.pas"};
    std::string uses;
    for (const std::string& name : spellings) uses += (uses.empty() ? "'" : ", '") + name + "'";
    std::ofstream(dir / "v.pas") << "uses " << uses << ";\nprocedure P; begin x := x + 'UnitBody' end;\nbegin end.\n";
    for (const std::string& main : {"uses " + uses + "; begin P end.", "uses '" + spellings[3] + "'; begin P end."}) {
        auto s = NewScript("PascalScript");
        s->AddVariable("x", "String", qs::Variant(std::string()));
        auto r = CompileAndRun(*s, main);
        ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
        EXPECT_EQ(Str(*s, "x"), "UnitBody");
        rtl::TStringStream il;
        ASSERT_TRUE(s->GetILCode(il)) << s->ErrorMsg();
        size_t copies = 0;
        for (size_t at = 0; (at = il.DataString().find("UnitBody", at)) != std::string::npos; ++at) ++copies;
        EXPECT_EQ(copies, 1u) << main;
    }
    fs::remove_all(dir);
}

// Two files whose names differ only in letter case are two files here: the
// second was taken for the first and dropped without a word.
TEST(Robustness, UnitFilesDifferingInLetterCaseAreBothIncluded)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tec-unit-case-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "Lib.pas") << "procedure Upper1; begin x := x + 'U' end; begin end.";
    std::ofstream(dir / "lib.pas") << "procedure Lower1; begin x := x + 'L' end; begin end.";
    auto s = NewScript("PascalScript");
    s->AddVariable("x", "String", qs::Variant(std::string()));
    s->IncludePath().Add(dir.string());
    auto r = CompileAndRun(*s, "uses 'Lib.pas', 'lib.pas', 'Lib.pas'; begin Upper1; Lower1 end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(Str(*s, "x"), "UL");
    fs::remove_all(dir);
}

} // namespace

// An array of the smallest size an integer holds is refused as one of size
// -1 is (its last index, one below the size, wrapped round to the largest);
// intermediate code larger than the compiler writes for the largest script
// is refused before it is read.
TEST(Robustness, ExtremeArraySizesAndIntermediateCodeSize)
{
    struct Case {
        const char* size;
        const char* error;
    };
    const Case cases[] = {{"0", ""},
                          {"-1", "Variant or safe array index out of bounds"},
                          {"-2147483648", "Variant or safe array index out of bounds"}};
    for (const Case& c : cases) {
        auto s = NewScript("C++Script");
        auto r = CompileAndRun(*s, std::string("int a[") + c.size + "];\n{ }");
        EXPECT_EQ(r.ErrorMsg, c.error) << c.size;
    }
    auto s = NewScript("JScript");
    rtl::TStringStream big("<?xml version=\"1.0\"?><program>" + std::string(65u << 20, ' ') + "</program>");
    EXPECT_FALSE(s->SetILCode(big));
    EXPECT_EQ(s->ErrorMsg(), "Intermediate code too large (more than 64 MB)");
    EXPECT_EQ(big.Position(), 0);
}
