// Every function, procedure, method and property the interpreter registers,
// listed from its registration tables at run time, called from a script
// with each argument at its extremes: each call ends with a result or with
// an error that the script's own try statement catches.  Each built-in runs
// in a child process under a memory and a time limit, so that a crash, a
// runaway allocation or a hang is a finding about that built-in, not the
// end of the run.
//
// The suite runs every case in PascalScript with a 1 MB text as the large
// one and a plain and an extreme call in the other languages.
// TEC_SCRIPT_SWEEP=full runs every case in every language with a 64 MB
// text and adds a doubling loop for every built-in; TEC_SCRIPT_SWEEP_TABLE=1
// prints the table built-in | argument cases | outcome;
// TEC_SCRIPT_SWEEP_ONLY=Name (or Class.Name) sweeps that one built-in.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "HangGuard.h"
#include "ScriptTestUtil.h"
#include "platform/rtl/Collections.h"
#include "platform/rtl/Lists.h"
#include "script/qs_iclassesrtti.h"

using namespace qstest;
using qs::Variant;

namespace {

bool FullSweep()
{
    const char* e = std::getenv("TEC_SCRIPT_SWEEP");
    return e && std::string(e) == "full";
}

// --- the built-ins, from the registration tables ------------------------------------

struct TParam {
    qs::TqsVarType Typ;
    std::string TypeName;
    bool IsVar;
};

enum class TKind { Function, Procedure, Constructor, IndexProperty, Property };

struct TBuiltin {
    TBuiltin(std::string className, std::string name, TKind kind, std::vector<TParam> params)
        : ClassName(std::move(className)), Name(std::move(name)), Kind(kind), Params(std::move(params))
    {
    }
    std::string ClassName;  // "" for a global routine
    std::string Name;
    TKind Kind;
    std::vector<TParam> Params;
    bool ReadOnly = false;
    qs::TqsVarType Typ = qs::fvtVariant;  // a property's type
    std::string TypeName;
    std::string Label() const { return ClassName.empty() ? Name : ClassName + "." + Name; }
};

TKind KindOfSyntax(const std::string& syntax)
{
    const std::string lower = rtl::LowerCase(rtl::Trim(syntax));
    if (lower.rfind("procedure", 0) == 0) return TKind::Procedure;
    if (lower.rfind("constructor", 0) == 0) return TKind::Constructor;
    return TKind::Function;
}

std::vector<TParam> ParamsOf(qs::TqsCustomVariable* v)
{
    std::vector<TParam> out;
    for (int j = 0; j < v->Count(); ++j) {
        qs::TqsParamItem* p = v->Params(j);
        out.push_back({p->Typ(), p->TypeName(), p->IsVarParam()});
    }
    return out;
}

std::vector<TBuiltin> RegisteredBuiltins(qs::TqsScript& s)
{
    std::vector<TBuiltin> out;
    for (int i = 0; i < s.Count(); ++i) {
        rtl::TObject* item = s.Items(i);
        if (auto* m = dynamic_cast<qs::TqsMethodHelper*>(item)) {
            out.emplace_back("", m->Name(), KindOfSyntax(m->Syntax()), ParamsOf(m));
        } else if (auto* c = dynamic_cast<qs::TqsClassVariable*>(item)) {
            for (int k = 0; k < c->MembersCount(); ++k) {
                qs::TqsCustomHelper* h = c->Members(k);
                if (auto* mh = dynamic_cast<qs::TqsMethodHelper*>(h)) {
                    TBuiltin b(c->Name(), mh->Name(), mh->IndexMethod() ? TKind::IndexProperty : KindOfSyntax(mh->Syntax()),
                               ParamsOf(mh));
                    b.ReadOnly = mh->IsReadOnly();
                    b.Typ = mh->Typ();
                    b.TypeName = mh->TypeName();
                    out.push_back(b);
                } else if (dynamic_cast<qs::TqsPropertyHelper*>(h)) {
                    TBuiltin b(c->Name(), h->Name(), TKind::Property, {});
                    b.ReadOnly = h->IsReadOnly();
                    b.Typ = h->Typ();
                    b.TypeName = h->TypeName();
                    out.push_back(b);
                } else {
                    ADD_FAILURE() << "a member the sweep cannot call: " << c->Name() << "." << h->Name();
                }
            }
        }
    }
    return out;
}

// --- values ------------------------------------------------------------------------------

// How a live object of a registered class is made; a class without a way
// of its own uses a descendant's.  A class with members and no way at all
// fails the sweep: its built-ins would go unswept.
const std::map<std::string, std::string>& InstanceRecipes()
{
    static const std::map<std::string, std::string> recipes = {
        {"TObject", "TObject.Create"},
        {"TPersistent", "TStringList.Create"},
        {"TCollection", "hCollection"},  // no script makes one: the host's
        {"TCollectionItem", "TCollectionItem.Create"},
        {"TList", "TList.Create"},
        {"TStrings", "TStringList.Create"},
        {"TStringList", "TStringList.Create"},
        {"TStream", "TMemoryStream.Create"},
        {"TMemoryStream", "TMemoryStream.Create"},
        {"TFileStream", "TFileStream.Create('sweep.bin', fmCreate)"},
        {"TqsXMLItem", "TqsXMLItem.Create"},
        {"TqsXMLDocument", "TqsXMLDocument.Create"},
        {"TComponent", "TComponent.Create(nil)"},
        {"TCustomIniFile", "TMemIniFile.Create('sweep.ini')"},
        {"TMemIniFile", "TMemIniFile.Create('sweep.ini')"},
        {"TIniFile", "TIniFile.Create('sweep.ini')"},
    };
    return recipes;
}

// The host's values a case passes (named so that no language's literal
// syntax is needed).
struct TValue {
    const char* Var;
    const char* Label;
};
const TValue kNumbers[] = {{"xZero", "0"},      {"xMinus", "-1"}, {"xMaxInt", "2^31-1"}, {"xMinInt", "-2^31"},
                           {"xHuge", "1e308"},  {"xNaN", "NaN"},  {"xInf", "inf"}};
const TValue kTexts[] = {{"sEmpty", "''"}, {"sBig", "big text"}, {"sWide", "non-Latin"}};
const TValue kObjects[] = {{"oNil", "nil"}, {"oFreed", "freed"}};
const TValue kArrays[] = {{"aEmpty", "[]"}, {"aMixed", "[extremes]"}};

std::vector<TValue> ExtremesOf(const TParam& p)
{
    std::vector<TValue> out;
    auto add = [&](const auto& list) { out.insert(out.end(), std::begin(list), std::end(list)); };
    switch (p.Typ) {
    case qs::fvtInt: case qs::fvtFloat: case qs::fvtEnum: case qs::fvtBool: add(kNumbers); break;
    case qs::fvtString: case qs::fvtChar: add(kTexts); break;
    case qs::fvtClass: add(kObjects); break;
    case qs::fvtArray: add(kArrays); break;
    default: add(kNumbers); add(kTexts); add(kObjects); add(kArrays); break;
    }
    return out;
}

void AddHostValues(qs::TqsScript& s, size_t bigBytes, const Variant& freed)
{
    s.AddVariable("xZero", "Variant", Variant(int32_t{0}));
    s.AddVariable("xMinus", "Variant", Variant(int32_t{-1}));
    s.AddVariable("xMaxInt", "Variant", Variant(std::numeric_limits<int32_t>::max()));
    s.AddVariable("xMinInt", "Variant", Variant(std::numeric_limits<int32_t>::min()));
    s.AddVariable("xHuge", "Variant", Variant(1e308));
    s.AddVariable("xNaN", "Variant", Variant(std::nan("")));
    s.AddVariable("xInf", "Variant", Variant(std::numeric_limits<double>::infinity()));
    s.AddVariable("sEmpty", "Variant", Variant(std::string()));
    s.AddVariable("sBig", "Variant", Variant(std::string(bigBytes, 'x')));
    s.AddVariable("sWide", "Variant", Variant(std::string("\xC3\xB1" "and\xC3\xBA \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xCE\xA9")));
    s.AddVariable("oNil", "Variant", Variant(int32_t{0}));
    s.AddVariable("oFreed", "Variant", freed);
    s.AddVariable("aEmpty", "Variant", rtl::VarArrayCreate({0, -1}, rtl::varVariant));
    Variant mixed = rtl::VarArrayCreate({0, 3}, rtl::varVariant);
    mixed.SetElement({0}, Variant(std::nan("")));
    mixed.SetElement({1}, Variant(std::string(bigBytes, 'y')));
    mixed.SetElement({2}, Variant(std::numeric_limits<int32_t>::max()));
    mixed.SetElement({3}, Variant(-1e308));
    s.AddVariable("aMixed", "Variant", mixed);
    s.AddVariable("pOk", "Variant", Variant(std::string("<ok>")));
    s.AddVariable("pInt", "Variant", Variant(int32_t{1}));
    s.AddVariable("pFloat", "Variant", Variant(1.5));
    s.AddVariable("pStr", "Variant", Variant(std::string("a")));
    s.AddVariable("pBool", "Variant", Variant(true));
    s.AddVariable("pArr", "Variant", rtl::VarArrayCreate({0, 1}, rtl::varVariant));
}

// --- the languages -------------------------------------------------------------------

struct TLang {
    const char* Name;
    const char* Assign;   // " := " or " = "
    const char* End;      // after a statement
    bool Typed;           // declares its variables
};
const TLang kLangs[] = {{"PascalScript", " := ", ";", true},
                        {"C++Script", " = ", ";", true},
                        {"JScript", " = ", ";", false},
                        {"BasicScript", " = ", "", false}};

std::string Quote(const TLang& l, const std::string& pascalText)
{
    // The recipes are written in PascalScript; other languages quote with ".
    if (std::string(l.Name) == "PascalScript") return pascalText;
    std::string out = pascalText;
    for (char& c : out)
        if (c == '\'') c = '"';
    return out;
}

std::string Try(const TLang& l, const std::string& body, const std::string& handler)
{
    const std::string n = l.Name;
    if (n == "PascalScript") return "try\n" + body + "except\n" + handler + "end;\n";
    if (n == "BasicScript") return "Try\n" + body + "Catch\n" + handler + "End Try\n";
    return "try {\n" + body + "} except {\n" + handler + "}\n";
}

// --- one built-in's script ---------------------------------------------------------------

struct TCase {
    std::string Label;  // which argument is at which extreme
    std::string Body;   // statements run inside the case's try
};

class TSweepScript {
public:
    TSweepScript(const TLang& l, const TBuiltin& b) : FLang(l), FBuiltin(b) {}

    // The recipe for an object of the class named, or "".
    static std::string Recipe(const std::string& className, qs::TqsScript& s)
    {
        auto& r = InstanceRecipes();
        for (const qs::TqsClassVariable* c = s.FindClass(className); c; c = s.FindClass(c->Ancestor())) {
            auto it = r.find(c->Name());
            if (it != r.end()) return it->second;
            if (c->Ancestor().empty()) break;
        }
        return {};
    }

    // Cases: every argument at each of its extremes with the others plain;
    // a property is read, and written with each extreme.
    std::vector<TCase> Cases(qs::TqsScript& s, bool allCases, bool doubling) const
    {
        std::vector<TCase> out = CasesWithoutSetup(s, allCases, doubling);
        const std::string cls = InstanceClass();
        std::string setup;
        if (!cls.empty()) setup += "I" + std::string(FLang.Assign) + Quote(FLang, Recipe(cls, s)) + FLang.End + "\n";
        setup += Objects(s);
        for (TCase& c : out) {
            c.Label = FBuiltin.Label() + " " + c.Label;
            c.Body = setup + c.Body;
        }
        return out;
    }

    std::vector<TCase> CasesWithoutSetup(qs::TqsScript& s, bool allCases, bool doubling) const
    {
        std::vector<TCase> out;
        const auto& ps = FBuiltin.Params;
        std::vector<std::string> plain;
        for (const TParam& p : ps) plain.push_back(PlainOf(p, s));
        out.push_back({"plain", Call(plain)});
        for (size_t i = 0; i < ps.size(); ++i)
            for (const TValue& v : ExtremesOf(ps[i])) {
                std::vector<std::string> args = plain;
                args[i] = v.Var;
                out.push_back({"arg " + std::to_string(i + 1) + " " + v.Label, Call(args)});
                if (!allCases) break;
            }
        if (FBuiltin.Kind == TKind::Property && !FBuiltin.ReadOnly)
            for (const TValue& v : ExtremesOf({FBuiltin.Typ, FBuiltin.TypeName, false})) {
                out.push_back({"set " + std::string(v.Label), Member() + FLang.Assign + v.Var + FLang.End + "\n"});
                if (!allCases) break;
            }
        if (doubling) out.push_back({"doubling loop", Doubling(s)});
        return out;
    }

    std::string Text(const std::vector<TCase>& cases) const
    {
        const std::string n = FLang.Name;
        const std::string cls = InstanceClass();
        std::string decl, body;
        if (n == "PascalScript") {
            decl = "var r, g, v0, v1, v2, v3, v4, v5, o0, o1, o2, o3, o4, o5: Variant; k: Integer;\n";
            if (!cls.empty()) decl += "    I: " + cls + ";\n";
        } else if (n == "C++Script") {
            decl = "Variant r, g, v0, v1, v2, v3, v4, v5, o0, o1, o2, o3, o4, o5; int k;\n";
            if (!cls.empty()) decl += cls + " I;\n";
        }
        for (size_t i = 0; i < cases.size(); ++i) {
            body += Try(FLang, cases[i].Body + "Rec(" + std::to_string(i) + ", pOk)" + FLang.End + "\n",
                        "Rec(" + std::to_string(i) + ", ExceptionMessage)" + FLang.End + "\n");
        }
        if (n == "PascalScript") return decl + "begin\n" + body + "end.";
        if (n == "C++Script") return decl + "{\n" + body + "}";
        return decl + body;
    }

    // The class whose object the member applies to (a descendant's for an
    // abstract class), "" for a global routine or a constructor.
    std::string InstanceClass() const
    {
        if (FBuiltin.ClassName.empty() || FBuiltin.Kind == TKind::Constructor) return {};
        return FBuiltin.ClassName;
    }

private:
    // Live objects for the class-typed parameters, made anew in each case.
    std::string Objects(qs::TqsScript& s) const
    {
        std::string out;
        for (size_t i = 0; i < FBuiltin.Params.size() && i < 6; ++i) {
            const TParam& p = FBuiltin.Params[i];
            if (p.Typ != qs::fvtClass) continue;
            std::string recipe = Recipe(p.TypeName, s);
            if (p.TypeName == "TComponent" || recipe.empty()) recipe = recipe.empty() ? "TStringList.Create" : recipe;
            out += "o" + std::to_string(i) + FLang.Assign + Quote(FLang, recipe) + FLang.End + "\n";
        }
        return out;
    }

    std::string PlainOf(const TParam& p, qs::TqsScript&) const
    {
        switch (p.Typ) {
        case qs::fvtInt: case qs::fvtEnum: return "pInt";
        case qs::fvtFloat: return "pFloat";
        case qs::fvtBool: return "pBool";
        case qs::fvtString: case qs::fvtChar: return "pStr";
        case qs::fvtArray: return "pArr";
        case qs::fvtClass: return "o" + std::to_string(&p - FBuiltin.Params.data());
        default: return "pStr";
        }
    }

    std::string Member() const
    {
        if (FBuiltin.ClassName.empty()) return FBuiltin.Name;
        if (FBuiltin.Kind == TKind::Constructor) return FBuiltin.ClassName + "." + FBuiltin.Name;
        return "I." + FBuiltin.Name;
    }

    // The call with these arguments; var arguments go through v0..v5.
    std::string Call(const std::vector<std::string>& args) const
    {
        std::string pre, list;
        for (size_t i = 0; i < args.size(); ++i) {
            std::string a = args[i];
            if (FBuiltin.Params[i].IsVar && i < 6) {
                const std::string v = "v" + std::to_string(i);
                pre += v + FLang.Assign + a + FLang.End + "\n";
                a = v;
            }
            list += (i ? ", " : "") + a;
        }
        const bool c = std::string(FLang.Name) != "PascalScript";
        std::string call = Member();
        if (FBuiltin.Kind == TKind::IndexProperty) call += "[" + list + "]";
        else if (!args.empty() || (c && FBuiltin.Kind != TKind::Property)) call += "(" + list + ")";
        const bool hasResult = FBuiltin.Kind != TKind::Procedure;
        std::string out = pre + (hasResult ? "r" + std::string(FLang.Assign) + call : call) + FLang.End + "\n";
        if (FBuiltin.Kind == TKind::IndexProperty && !FBuiltin.ReadOnly)
            out += call + FLang.Assign + (FBuiltin.Typ == qs::fvtClass ? "oNil" : "sWide") + FLang.End + "\n";
        return out;
    }

    // The built-in called again and again with a text that doubles, fed
    // its own result where it has one: it ends at a bound of its own, at
    // the memory limit as the script's error, or after 30 rounds.
    std::string Doubling(qs::TqsScript& s) const
    {
        std::vector<std::string> args;
        for (const TParam& p : FBuiltin.Params)
            args.push_back(p.Typ == qs::fvtString || p.Typ == qs::fvtChar || p.Typ == qs::fvtVariant ? "g"
                           : p.Typ == qs::fvtInt                                                      ? "k"
                                                                                                       : PlainOf(p, s));
        std::string call = Call(args);
        const std::string n = FLang.Name;
        const std::string grow = std::string("g") + FLang.Assign + "g + g" + FLang.End + "\n" + "k" + FLang.Assign +
                                 "Length(g)" + FLang.End + "\n";
        const std::string keep = FBuiltin.Kind == TKind::Function ? std::string("if VarType(r) = VarType(g) then g") +
                                                                        FLang.Assign + "r" + FLang.End + "\n"
                                                                  : std::string();
        const std::string start = std::string("g") + FLang.Assign + "pStr" + FLang.End + "\n";
        if (n == "PascalScript")
            return start + "for k := 1 to 30 do begin\n" + call + keep + grow + "end;\n";
        if (n == "BasicScript")
            return start + "For k = 1 To 30\n" + call + grow + "Next\n";
        return start + "for (k = 1; k <= 30; k++) {\n" + call + grow + "}\n";
    }

    const TLang& FLang;
    const TBuiltin& FBuiltin;
};

// --- running a built-in in a child -----------------------------------------------------

struct TOutcome {
    std::map<int, std::string> Results;  // case index -> "ok" or the error message
    std::string HostError;               // compile error, uncaught run-time error, signal or limit
};

std::string ReadAll(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

void WriteAll(int fd, const std::string& s)
{
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

constexpr rlim_t kMemoryLimit = rlim_t{6} << 30;

// Runs the built-ins of one group (members applying to one class, or the
// global routines and constructors) in one child.
TOutcome RunInChild(const TLang& lang, const std::vector<const TBuiltin*>& group, bool allCases, bool doubling,
                    size_t bigBytes, const std::string& dir, std::vector<TCase>& cases)
{
    // The cases are made in the parent so that it can name them.
    {
        auto s = NewScript(lang.Name);
        for (const TBuiltin* b : group) {
            std::vector<TCase> more = TSweepScript(lang, *b).Cases(*s, allCases, doubling);
            cases.insert(cases.end(), more.begin(), more.end());
        }
    }
    int fds[2];
    if (::pipe(fds) != 0) return {{}, "pipe failed"};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (!tectest::kSanitizedBuild) {
            rlimit lim{kMemoryLimit, kMemoryLimit};
            ::setrlimit(RLIMIT_AS, &lim);
        }
        ::alarm(static_cast<unsigned>(tectest::HangGuardSeconds(FullSweep() ? 1800 : 120)));
        if (::chdir(dir.c_str()) != 0) ::_exit(3);
        qs::SetStepLimit(20000000);
        auto s = NewScript(lang.Name);
        auto* freed = new rtl::TStringList();
        Variant freedHandle = Variant::FromObject(freed);
        delete freed;
        AddHostValues(*s, bigBytes, freedHandle);
        rtl::TCollection collection(rtl::TCollectionItem::StaticClassInfo());
        collection.Add();
        s->AddVariable("hCollection", "Variant", Variant::FromObject(&collection));
        s->AddMethod("procedure Rec(Index: Integer; Msg: String)",
                     [&](rtl::TObject*, const rtl::TClassInfo*, const std::string&, qs::TqsMethodHelper* c) {
                         std::string msg = rtl::VarToStr(c->GetParam(1));
                         for (char& ch : msg)
                             if (ch == '\n' || ch == '\r' || ch == '\t') ch = ' ';
                         WriteAll(fds[1], "R\t" + rtl::VarToStr(c->GetParam(0)) + "\t" + msg.substr(0, 200) + "\n");
                         return Variant::Null();
                     });
        const std::string text = TSweepScript(lang, *group.front()).Text(cases);
        auto r = CompileAndRun(*s, text);
        if (!r.Compiled) WriteAll(fds[1], "H\tcompile error: " + r.ErrorMsg + " at " + r.ErrorPos + "\n");
        else if (!r.RuntimeError.empty()) WriteAll(fds[1], "H\tuncaught: " + r.RuntimeError + "\n");
        ::close(fds[1]);
        ::_exit(0);
    }
    ::close(fds[1]);
    const std::string data = ReadAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    TOutcome out;
    for (const std::string& line : rtl::SplitString(data, '\n')) {
        auto f = rtl::SplitString(line, '\t');
        if (f.size() >= 3 && f[0] == "R") out.Results[std::atoi(f[1].c_str())] = f[2] == "<ok>" ? "ok" : f[2];
        else if (f.size() >= 2 && f[0] == "H") out.HostError = f[1];
    }
    if (WIFSIGNALED(status))
        out.HostError = WTERMSIG(status) == SIGALRM ? "time limit" : "signal " + std::to_string(WTERMSIG(status));
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out.HostError = "exit " + std::to_string(WEXITSTATUS(status));
    return out;
}

// An outcome for the table: the error's text without the numbers that
// name an index or a size.
std::string OutcomeClass(const std::string& result)
{
    if (result == "ok") return "result";
    std::string out = "error: ";
    for (char c : result.substr(0, 60)) out += (c >= '0' && c <= '9') ? '#' : c;
    return out;
}

// Built-ins a language cannot name, with the reason.
const char* NotCallable(const TLang& lang, const TBuiltin& b)
{
    const std::string n = lang.Name;
    if ((n == "JScript" || n == "BasicScript") && b.ClassName.empty() && b.Name == "Delete")
        return "the language's delete statement takes the name; DeleteStr is the same routine";
    return nullptr;
}

void Sweep(const TLang& lang, bool allCases, bool doubling, size_t bigBytes, bool grouped)
{
    qs::qsRegisterFileModules();
    auto s = NewScript(lang.Name);
    const std::vector<TBuiltin> builtins = RegisteredBuiltins(*s);
    ASSERT_GT(builtins.size(), 100u);
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("builtin-sweep-" + std::to_string(::getpid()) + "-" +
                              std::string(lang.Name == std::string("C++Script") ? "Cpp" : lang.Name)))
                                .string();
    std::filesystem::create_directories(dir);
    const bool table = std::getenv("TEC_SCRIPT_SWEEP_TABLE") != nullptr;
    // Each built-in in a child of its own, or (grouped) the built-ins that
    // apply to one class together.
    std::vector<std::vector<const TBuiltin*>> groups;
    std::map<std::string, size_t> groupOf;
    for (const TBuiltin& b : builtins) {
        if (const char* only = std::getenv("TEC_SCRIPT_SWEEP_ONLY"); only && b.Label() != only) continue;
        if (const char* why = NotCallable(lang, b)) {
            if (table) std::printf("| %s | %s | - | not callable: %s |\n", lang.Name, b.Label().c_str(), why);
            continue;
        }
        // Every class a member applies to has a way of making its object.
        if (!b.ClassName.empty() && b.Kind != TKind::Constructor) {
            ASSERT_FALSE(TSweepScript::Recipe(b.ClassName, *s).empty())
                << "no instance for " << b.Label() << ": add its class to the sweep's recipes";
        }
        const std::string key = TSweepScript(lang, b).InstanceClass();
        if (grouped && groupOf.count(key)) {
            groups[groupOf[key]].push_back(&b);
        } else {
            groupOf[key] = groups.size();
            groups.push_back({&b});
        }
    }
    for (const auto& group : groups) {
        std::vector<TCase> cases;
        const std::string name = group.size() == 1 ? group.front()->Label() : "the group of " + group.front()->Label();
        TOutcome o = RunInChild(lang, group, allCases, doubling, bigBytes, dir, cases);
        EXPECT_EQ(o.HostError, "") << lang.Name << " " << name << " after case "
                                   << (o.Results.empty() ? std::string("none") : cases[static_cast<size_t>(o.Results.rbegin()->first)].Label);
        EXPECT_EQ(o.Results.size(), cases.size()) << lang.Name << " " << name;
        if (table) {
            // One row per built-in and outcome.
            std::map<std::pair<std::string, std::string>, std::vector<std::string>> rows;
            for (auto& [i, res] : o.Results) {
                const std::string& label = cases[static_cast<size_t>(i)].Label;
                for (const TBuiltin* b : group)
                    if (label.rfind(b->Label() + " ", 0) == 0) {
                        auto& v = rows[{b->Label(), OutcomeClass(res)}];
                        v.push_back(label.substr(b->Label().size() + 1));
                        break;
                    }
            }
            for (auto& [key, labels] : rows) {
                std::string list;
                for (const std::string& l : labels) list += (list.empty() ? "" : ", ") + l;
                std::printf("| %s | %s | %s | %s |\n", lang.Name, key.first.c_str(), list.c_str(), key.second.c_str());
            }
            if (!o.HostError.empty()) std::printf("| %s | %s | - | HOST: %s |\n", lang.Name, name.c_str(), o.HostError.c_str());
        }
    }
    std::filesystem::remove_all(dir);
}

// Runs a Pascal body inside "try ... except" in a child process whose
// address space may grow by extraBytes beyond what it has mapped already;
// gives the host's error, "|", and what the except block wrote to Out.
// The body has L: TStringList, X: TqsXMLItem, T: TList, a: Variant,
// i: Integer, s: a text of 20 MB.
std::string RunUnderMemoryLimit(const std::string& body, rlim_t extraBytes, const std::string& handler)
{
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        rlim_t pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            unsigned long v = 0;
            if (std::fscanf(f, "%lu", &v) == 1) pages = v;
            std::fclose(f);
        }
        const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + extraBytes;
        rlimit lim{limit, limit};
        ::setrlimit(RLIMIT_AS, &lim);
        ::alarm(static_cast<unsigned>(tectest::HangGuardSeconds(120)));
        qs::qsRegisterFileModules();
        auto s = NewScript("PascalScript");
        s->AddVariable("Out", "String", Variant(std::string()));
        s->AddVariable("s", "String", Variant(std::string(20u << 20, 'x')));
        auto r = CompileAndRun(*s, "var L: TStringList; X: TqsXMLItem; T: TList; a: Variant; i: Integer;\n"
                                   "begin\n  try " + body + " except " + handler + " end\nend.");
        WriteAll(fds[1], (r.Compiled ? r.RuntimeError : "compile error " + r.ErrorMsg) + "|" + Str(*s, "Out"));
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got = ReadAll(fds[0]);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) got += " [child status " + std::to_string(status) + "]";
    return got;
}

// What no built-in bounds by itself (a list, a tree or a settings file
// filled an item at a time) ends at the process's memory limit with the
// script's own error: the script catches it, and the host sees only what
// the script let through.
TEST(BuiltinSweep, MemoryLimitIsTheScriptsError)
{
    if (tectest::kSanitizedBuild) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
    const char* bodies[] = {
        "L := TStringList.Create; while True do L.Add(s);",
        "X := TqsXMLItem.Create; while True do X.Add.Text := s;",
        "a := VarArrayCreate([0, 100000], varVariant); for i := 0 to 100000 do a[i] := s + IntToStr(i);",
        // Many small items: the handler starts with memory exhausted.
        "X := TqsXMLItem.Create; while True do X.Add;",
        "X := TqsXMLItem.Create; while True do X.Add.Add;",
        "L := TStringList.Create; while True do L.Add('a');",
        "T := TList.Create; while True do T.Add(nil);",
    };
    // 128 MB beyond what the child has mapped holds the 20 MB text and a few
    // copies of it; the small items reach it after millions of calls, each
    // interpreted, so a larger limit only costs time.
    for (const char* body : bodies)
        EXPECT_EQ(RunUnderMemoryLimit(body, rlim_t{128} << 20, "Out := ExceptionClassName + ': ' + ExceptionMessage"),
                  "|EOutOfMemory: Out of memory")
            << body;
}

// The XML items a script builds count in the value budget: the script gets
// "Out of memory" long before the process's memory runs out, and what it
// frees it may build again.
TEST(BuiltinSweep, XmlItemsHaveABudget)
{
    if (tectest::kSanitizedBuild) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
    const std::string got = RunUnderMemoryLimit(
        "X := TqsXMLItem.Create; while True do X.Add;", rlim_t{2} << 30,
        "begin i := X.Count; X.Free; X := TqsXMLItem.Create; X.Add; X.Add.Add; "
        "if (i > 100000) and (i < 5000000) and (X.Count = 2) then Out := ExceptionMessage "
        "else Out := 'count ' + IntToStr(i) end");
    EXPECT_EQ(got, "|Out of memory");
}

TEST(BuiltinSweep, EveryBuiltinAtItsExtremesInPascalScript)
{
    const bool full = FullSweep();
    Sweep(kLangs[0], true, full, full ? (64u << 20) : (1u << 20), false);
}

TEST(BuiltinSweep, EveryBuiltinInTheOtherLanguages)
{
    const bool full = FullSweep();
    for (size_t i = 1; i < std::size(kLangs); ++i) Sweep(kLangs[i], full, full, full ? (64u << 20) : (1u << 20), !full);
}

} // namespace
