// Intermediate code: golden documents written by hand, and compiling from
// intermediate code runs the same as compiling from source.
#include <gtest/gtest.h>

#include <pthread.h>

#include <fstream>
#include <sstream>

#include "HangGuard.h"
#include "ScriptTestUtil.h"
#include "TestBindings.h"
#include "TestPaths.h"
#include "script/qs_xml.h"

using namespace qstest;

namespace {

std::string ReadData(const std::string& name) { return tectest::ReadText(tectest::DataFile("script/" + name)); }

// The intermediate code of a text, written with indentation.
std::string ILOf(const std::string& lang, const std::string& text, std::string* error = nullptr)
{
    auto s = NewScript(lang);
    s->SetText(text);
    rtl::TStringStream st;
    if (!s->GetILCode(st)) {
        if (error) *error = s->ErrorMsg() + " at " + s->ErrorPos();
        return {};
    }
    qs::TqsXMLDocument doc;
    doc.LoadFromString(st.DataString());
    doc.SetAutoIndent(true);
    return doc.SaveToString();
}

struct TGolden {
    const char* Lang;
    const char* Text;
    const char* File;
};

class Golden : public ::testing::TestWithParam<TGolden> {};

TEST_P(Golden, MatchesHandWrittenDocument)
{
    std::string err;
    EXPECT_EQ(ILOf(GetParam().Lang, GetParam().Text, &err), ReadData(std::string("il/") + GetParam().File)) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Statements, Golden,
    ::testing::Values(TGolden{"PascalScript", "begin x := x + 1 end.", "assign.pas.xml"},
                      TGolden{"C++Script", "{ x = x + 1; }", "assign.cpps.xml"},
                      TGolden{"JScript", "x = x + 1;", "assign.js.xml"},
                      TGolden{"BasicScript", "x = x + 1", "assign.vbs.xml"},
                      // A single array bound N gives the dimension N..N in PascalScript.
                      TGolden{"PascalScript", "var a: array[3] of Integer; begin end.", "array.pas.xml"}));

TEST(ILCode, CompactOutputIsOneLine)
{
    auto s = NewScript("PascalScript");
    s->SetText("begin x := 1 end.");
    rtl::TStringStream st;
    ASSERT_TRUE(s->GetILCode(st));
    EXPECT_EQ(st.DataString().find('\n'), std::string::npos);
    EXPECT_EQ(st.DataString().rfind("<?xml version=\"1.0\"?><program><compoundstmt pos=\"1:1\">", 0), 0u);
}

// Source -> intermediate code -> a fresh program gives the same run.
class FromILCode : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(FromILCode, RunsAsFromSource)
{
    RegisterTestModule();
    auto src = NewScript(GetParam().first);
    src->SetText(ReadData(GetParam().second));
    rtl::TStringStream st;
    ASSERT_TRUE(src->GetILCode(st)) << src->ErrorMsg() << " at " << src->ErrorPos();

    // The program's language only decides whether names must be declared.
    auto s = NewScript(GetParam().first);
    TScriptCounter obj(nullptr);
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    s->AddObject("Obj", &obj);
    st.SetPosition(0);
    ASSERT_TRUE(s->SetILCode(st)) << s->ErrorMsg() << " at " << s->ErrorPos();
    s->Execute();
    EXPECT_EQ(Str(*s, "Out"), "3628800;64;abbc;boom;F1;30;Jelloell5;9,10,300;E0");
}

INSTANTIATE_TEST_SUITE_P(Languages, FromILCode,
                         ::testing::Values(std::make_pair("PascalScript", "equivalent.pas"),
                                           std::make_pair("C++Script", "equivalent.cpps"),
                                           std::make_pair("JScript", "equivalent.js"),
                                           std::make_pair("BasicScript", "equivalent.vbs")));

TEST(ILCode, LanguageDirectiveWins)
{
    // The first line selects the language whatever the program's setting;
    // the second line is read from its first character.
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    auto r = CompileAndRun(*s, "#language JScript\nOut = \"js\" + \"1\";");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(Str(*s, "Out"), "js1");
}

TEST(ILCode, UnitsAreIncludedOnce)
{
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    int asked = 0;
    s->OnGetUnit = [&](qs::TqsScript*, const std::string& name, std::string& text) {
        ++asked;
        if (rtl::AnsiSameText(name, "a.pas")) text = "uses 'b.pas'; procedure A; begin Out := Out + 'A' end; begin end.";
        if (name == "b.pas") text = "procedure B; begin Out := Out + 'B' end; begin end.";
    };
    // A host's unit names are names, not files: letter case does not count.
    auto r = CompileAndRun(*s, "uses 'A.PAS', 'b.pas', 'a.pas'; begin A; B end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    EXPECT_EQ(Str(*s, "Out"), "AB");
    EXPECT_EQ(asked, 2);
    // Each routine knows the unit it was declared in.
    ASSERT_TRUE(s->Find("A") && s->Find("B"));
    EXPECT_EQ(s->Find("A")->SourceUnit(), "a.pas");
    EXPECT_EQ(s->Find("B")->SourceUnit(), "b.pas");
    EXPECT_EQ(s->Find("Out")->SourceUnit(), "");
}

// A chain of units, each using the next: every level's code is spliced
// into the one above it once, routines and their units as declared.
TEST(ILCode, ChainOfUnitsEachUsingTheNext)
{
    // A sanitized build's frames are several times larger: the grammar's
    // stack holds fewer levels there.
    constexpr int kLevels = tectest::kSanitizedBuild ? 60 : 300;
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    s->OnGetUnit = [&](qs::TqsScript*, const std::string& name, std::string& text) {
        const int n = std::stoi(name.substr(1));
        const std::string next = std::to_string(n + 1);
        text = n + 1 < kLevels ? "uses 'u" + next + ".pas'; procedure P" + std::to_string(n) + "; begin P" + next +
                                     "; Out := Out + '" + std::to_string(n % 10) + "' end; begin end."
                               : "procedure P" + std::to_string(n) + "; begin Out := 'end:' end; begin end.";
    };
    auto r = CompileAndRun(*s, "uses 'u0.pas'; begin P0 end.");
    ASSERT_TRUE(r.Compiled) << r.ErrorMsg << " at " << r.ErrorPos;
    std::string digits;
    for (int n = kLevels - 2; n >= 0; --n) digits += std::to_string(n % 10);
    EXPECT_EQ(Str(*s, "Out"), "end:" + digits);
    const std::string last = std::to_string(kLevels - 10);
    ASSERT_TRUE(s->Find("P" + last));
    EXPECT_EQ(s->Find("P" + last)->SourceUnit(), "u" + last + ".pas");
}

// Intermediate code nested deeper than the compiler would write it: raw
// "if" blocks, brackets, compound statements or assignments wrapped in
// assignments (BasicScript's "Set"), loaded on a thread with a small stack.
enum class TNest { Ifs, Brackets, Blocks, Sets };

std::string NestedIL(TNest kind, int depth)
{
    const bool brackets = kind == TNest::Brackets;
    std::string il = "<?xml version=\"1.0\"?><program><compoundstmt pos=\"1:1\">";
    std::string open, close;
    if (brackets) {
        open = "<expr pos=\"1:1\"><op text=\"(\" pos=\"1:1\"/>";
        close = "<op text=\")\" pos=\"1:1\"/></expr>";
        il += "<assignstmt pos=\"1:1\"><dsgn pos=\"1:1\"><node text=\"Out\" pos=\"1:1\"/></dsgn>";
    } else if (kind == TNest::Ifs) {
        open = "<ifstmt pos=\"1:1\"><expr pos=\"1:1\"><number text=\"1\" pos=\"1:1\"/></expr>"
               "<thenstmt pos=\"1:1\"><compoundstmt pos=\"1:1\">";
        close = "</compoundstmt></thenstmt></ifstmt>";
    } else {
        const char* wrapper = kind == TNest::Blocks ? "compoundstmt" : "assignstmt";
        open = std::string("<") + wrapper + " pos=\"1:1\">";
        close = std::string("</") + wrapper + ">";
    }
    for (int i = 0; i < depth; ++i) il += open;
    il += brackets ? "<expr pos=\"1:1\"><string text=\"'deep'\" pos=\"1:1\"/></expr>"
                   : "<assignstmt pos=\"1:1\"><dsgn pos=\"1:1\"><node text=\"Out\" pos=\"1:1\"/></dsgn>"
                     "<expr pos=\"1:1\"><string text=\"'deep'\" pos=\"1:1\"/></expr></assignstmt>";
    for (int i = 0; i < depth; ++i) il += close;
    if (brackets) il += "</assignstmt>";
    return il + "</compoundstmt></program>";
}

struct TNestedLoad {
    std::string Code;
    bool Loaded = false;
    std::string Error;
    std::string Out;
};

void* LoadNested(void* arg)
{
    auto* r = static_cast<TNestedLoad*>(arg);
    auto s = NewScript("PascalScript");
    s->AddVariable("Out", "String", qs::Variant(std::string()));
    rtl::TStringStream st(r->Code);
    r->Loaded = s->SetILCode(st);
    r->Error = s->ErrorMsg();
    if (r->Loaded) {
        s->Execute();
        r->Out = Str(*s, "Out");
    }
    return nullptr;
}

// The intermediate code reader recursed without a bound: 1300 nested "if"
// blocks on a 512 KB thread, 3900 nested brackets or 3990 nested compound
// statements (whose routines are declared first) on 256 KB crashed the
// process where the compiler stops with "Nesting too deep".  Wrapped
// assignments are unwrapped whatever their depth.
TEST(ILCode, NestingStopsAtTheThreadsStack)
{
    const struct {
        TNest Kind;
        int Depth;
        size_t StackKB;
        bool Loads;
    } cases[] = {
        {TNest::Ifs, 20, 512, true},        {TNest::Ifs, 1300, 512, false},
        {TNest::Brackets, 20, 256, true},   {TNest::Brackets, 3900, 256, false},
        {TNest::Blocks, 20, 256, true},     {TNest::Blocks, 3990, 256, false},
        {TNest::Sets, 3990, 256, true},
    };
    const char* const kinds[] = {"ifs ", "brackets ", "blocks ", "sets "};
    for (const auto& c : cases) {
        TNestedLoad r;
        r.Code = NestedIL(c.Kind, c.Depth);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, c.StackKB << 10);
        pthread_t t;
        ASSERT_EQ(pthread_create(&t, &attr, LoadNested, &r), 0);
        pthread_join(t, nullptr);
        pthread_attr_destroy(&attr);
        const std::string what = kinds[static_cast<int>(c.Kind)] + std::to_string(c.Depth);
        EXPECT_EQ(r.Loaded, c.Loads) << what << ": " << r.Error;
        if (c.Loads) EXPECT_EQ(r.Out, "deep") << what;
        else EXPECT_EQ(r.Error, "Nesting too deep") << what;
    }
}

} // namespace
