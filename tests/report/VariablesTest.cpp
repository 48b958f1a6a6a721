// Report variables: categories, case-insensitive names, the files that hold
// variables (the variables file, a template, an heir) and TqlrArray keys.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrEngine.h"
#include "report/qlrVariables.h"
#include "report/qlrXML.h"
#include "report/qlrXMLSerializer.h"
#include "TemplateFixture.h"
#include "tests/common/GrowthFactor.h"
#include "tests/common/HangGuard.h"

using namespace qlr;

namespace {

// Free1, " Cat1", A, B, " Cat2", C
void Fill(TqlrVariables& v)
{
    for (const char* n : {"Free1", " Cat1", "A", "B", " Cat2", "C"}) v.SetVariable(n, rtl::Variant::Null());
}

std::string Names(const TqlrVariables& v)
{
    std::string s;
    for (int i = 0; i < v.Count(); ++i) s += "[" + v.GetItem(i)->Name() + "]";
    return s;
}

} // namespace

TEST(ReportVariables, CategoryTable)
{
    TqlrVariables v;
    Fill(v);
    v.SetVariable("New", rtl::Variant(1));
    EXPECT_EQ(Names(v), "[Free1][ Cat1][A][B][ Cat2][C][New]");
    v.AddVariable("Cat1", "X", rtl::Variant(2));
    EXPECT_EQ(Names(v), "[Free1][ Cat1][A][B][X][ Cat2][C][New]");
    v.AddVariable("Missing", "Y", rtl::Variant(3));
    EXPECT_EQ(v.IndexOf("Y"), -1);
    v.AddVariable("cat2", "Z", rtl::Variant(4));
    EXPECT_EQ(Names(v), "[Free1][ Cat1][A][B][X][ Cat2][C][New][Z]");
    v.AddVariable("Cat2", "a", rtl::Variant(5));  // exists in Cat1: only its value changes
    EXPECT_EQ(v.GetVariable("A").AsInteger(), 5);
    EXPECT_EQ(v.Count(), 9);

    rtl::TStringList list;
    v.GetCategoriesList(list);
    EXPECT_EQ(list.CommaText(), "Cat1,Cat2");
    v.GetVariablesList("", list);
    EXPECT_EQ(list.CommaText(), "Free1");
    v.GetVariablesList("CAT1", list);
    EXPECT_EQ(list.CommaText(), "A,B,X");
    v.GetVariablesList("None", list);
    EXPECT_EQ(list.Count(), 0);

    v.DeleteCategory("Cat2");
    EXPECT_EQ(Names(v), "[Free1][ Cat1][A][B][X]");
    v.DeleteVariable("b");
    EXPECT_EQ(Names(v), "[Free1][ Cat1][A][X]");
}

// A category is listed by its first 255 characters, whole characters
// however many bytes each takes, and the variables under it are listed
// under the name it is listed by: a longer name is cut, a name of 255
// characters of two bytes is not.
TEST(ReportVariables, LongCategoryNamesAreListedWithTheirVariables)
{
    std::string e200, e300;  // "é" 200 and 300 times
    for (int i = 0; i < 300; ++i) (i < 200 ? e200 : e300) += "\xC3\xA9";
    e300 = e200 + e300;
    TqlrVariables v;
    for (const std::string& n : {" " + e200, std::string("a"), " " + e300, std::string("b")})
        v.SetVariable(n, rtl::Variant::Null());
    rtl::TStringList cats;
    v.GetCategoriesList(cats);
    ASSERT_EQ(cats.Count(), 2);
    EXPECT_EQ(cats.Strings(0), e200);
    EXPECT_EQ(cats.Strings(1), e300.substr(0, 2 * 255));
    rtl::TStringList vars;
    for (const auto& [listed, variable] : {std::pair{cats.Strings(0), "a"}, std::pair{cats.Strings(1), "b"}}) {
        v.GetVariablesList(listed, vars);
        EXPECT_EQ(vars.CommaText(), variable);
    }
}

TEST(ReportVariables, NamesIgnoreCase)
{
    TqlrVariables v;
    v.SetVariable("Title", rtl::Variant("a"));
    v.SetVariable("title", rtl::Variant("b"));
    EXPECT_EQ(v.Count(), 1);
    EXPECT_EQ(v.GetVariable("TITLE").AsString(), "b");
    EXPECT_TRUE(v.GetVariable("absent").IsNull());
}

// A double's 15-digit text can be another number: the file holds every
// digit it needs, and the common short texts stay as they were.
TEST(ReportVariables, DoublesReadBackAsTheSameNumber)
{
    const struct {
        double value;
        const char* text; // nullptr: any text that reads back exactly
    } cases[] = {{1.0000000000000002, nullptr}, {123456789.12345679, nullptr}, {0.1, "0.1"},
                 {2.5, "2.5"},                  {1e300, nullptr},            {-3.0000000000000004, nullptr}};
    TqlrVariables v;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        v.SetVariable("V" + std::to_string(i), rtl::Variant(cases[i].value));
    rtl::TMemoryStream ms;
    v.SaveToStream(ms);
    const std::string xml(ms.View());
    TqlrVariables back;
    ms.SetPosition(0);
    back.LoadFromStream(ms);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        const std::string name = "V" + std::to_string(i);
        EXPECT_EQ(back.GetVariable(name).AsDouble(), cases[i].value) << xml;
        if (cases[i].text) {
            EXPECT_NE(xml.find("Name=\"" + name + "\" Value=\"" + cases[i].text + "\""), std::string::npos) << xml;
        }
    }
}

TEST(ReportVariables, FileRoundTrip)
{
    TqlrVariables v;
    v.SetVariable(" Cat", rtl::Variant::Null());
    v.SetVariable("Nothing", rtl::Variant::Null());
    v.SetVariable("Five", rtl::Variant(5));
    v.SetVariable("Text", rtl::Variant("a \"quoted\" & <b>"));
    rtl::TMemoryStream ms;
    v.SaveToStream(ms);
    std::string xml(ms.View());
    EXPECT_NE(xml.find("<variables>"), std::string::npos);
    EXPECT_NE(xml.find("<item Name=\" Cat\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<item Name=\"Five\" Value=\"5\"/>"), std::string::npos);

    TqlrVariables back;
    back.SetVariable("Stale", rtl::Variant(1));
    ms.SetPosition(0);
    back.LoadFromStream(ms);
    EXPECT_EQ(Names(back), "[ Cat][Nothing][Five][Text]");
    EXPECT_TRUE(back.GetVariable("Nothing").IsNull());
    rtl::Variant five = back.GetVariable("Five");
    EXPECT_TRUE(five.IsString());
    EXPECT_EQ(five.AsString(), "5");
    EXPECT_EQ(back.GetVariable("Text").AsString(), "a \"quoted\" & <b>");

    // A document of another kind (another root, or none) is refused, and so
    // is a damaged one: cut short, or whose second item holds a reference
    // to no character.  The list stays as it was.
    const std::string first = "<?xml version=\"1.0\"?><variables><item Name=\"A\" Value=\"1\"/>";
    for (const std::string& text : {std::string("<?xml version=\"1.0\"?><stylesheet><item Name=\"A\"/></stylesheet>"),
                                    std::string("<?xml version=\"1.0\"?><TqlrReport><item Name=\"A\"/></TqlrReport>"),
                                    std::string(), first + "<item Na",
                                    first + "<item Name=\"B\" Value=\"&#xD800;\"/></variables>",
                                    first + "<item Name=\"B\" Value=\"&#56320;\"/></variables>",
                                    first + "<item Name=\"B\" Value=\"&#1114112;\"/></variables>",
                                    first + "<item Name=\"B\" Value=\"&#0;\"/></variables>",
                                    first + "<item Name=\"B\" Value=\"&bogus;\"/></variables>",
                                    first + "<item Name=\"B\" Value=\"a & b\"/></variables>",
                                    first + "<item Name=\"&#zz;\"/></variables>"}) {
        SCOPED_TRACE(text);
        rtl::TMemoryStream damaged;
        damaged.WriteString(text);
        damaged.SetPosition(0);
        EXPECT_THROW(back.LoadFromStream(damaged), TqlrInvalidXMLException);
        EXPECT_EQ(Names(back), "[ Cat][Nothing][Five][Text]");
    }

    // Every reference the file may hold reads; a variable of no name is
    // written with its empty Name and reads back.
    rtl::TMemoryStream sound;
    sound.WriteString(first + "<item Name=\"B\" Value=\"&quot;&amp;&lt;&gt;&#38;&#128512;&#1;\"/></variables>");
    sound.SetPosition(0);
    back.LoadFromStream(sound);
    EXPECT_EQ(back.GetVariable("B").AsString(), std::string("\"&<>&\xF0\x9F\x98\x80") + '\1');
    TqlrVariables unnamed;
    unnamed.SetVariable("", rtl::Variant(3));
    ms.Clear();
    unnamed.SaveToStream(ms);
    ms.SetPosition(0);
    back.LoadFromStream(ms);
    EXPECT_EQ(Names(back), "[]");
}

namespace {

using templatefixture::TempFolder;

// The variables read back from a file of each kind that holds them.
void ThroughVariablesFile(TqlrVariables& v, const std::string&, TqlrVariables& back)
{
    rtl::TMemoryStream ms;
    v.SaveToStream(ms);
    ms.SetPosition(0);
    back.LoadFromStream(ms);
}

// The variables of the template in file, read into a fresh report.
void ReadTemplate(const std::string& file, TqlrVariables& out)
{
    TqlrReport back(nullptr);
    back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    EXPECT_TRUE(back.LoadFromFile(file));
    EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
    out.Assign(back.Variables());
}

void ThroughTemplate(TqlrVariables& v, const std::string& folder, TqlrVariables& back)
{
    TqlrReport r(nullptr);
    r.Variables()->Assign(&v);
    r.SaveToFile(folder + "t.xml");
    ReadTemplate(folder + "t.xml", back);
}

// A template written with every value, as a run sets its template aside,
// read over a report whose variables hold other values.
void ThroughEveryValue(TqlrVariables& v, const std::string&, TqlrVariables& back)
{
    TqlrReport r(nullptr);
    r.Variables()->Assign(&v);
    rtl::TMemoryStream ms;
    r.SaveToStream(ms, true, true, false);
    ms.SetPosition(0);
    TqlrReport read(nullptr);
    read.LoadFromStream(ms);
    back.Assign(read.Variables());
}

// The template held in the form data of a report, read into another.
void ThroughFormData(TqlrVariables& v, const std::string&, TqlrVariables& back)
{
    TqlrReport r(nullptr);
    r.Variables()->Assign(&v);
    rtl::TMemoryStream ms;
    rtl::WriteComponentToStream(ms, &r);
    ms.SetPosition(0);
    TqlrReport read(nullptr);
    rtl::ReadComponentFromStream(ms, &read);
    back.Assign(read.Variables());
}

// A number's every digit, to tell apart values whose display text is one.
std::string ScriptNumberText(const rtl::Variant& v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v.AsDouble());
    return text;
}

// An heir over a parent whose variables of the same names hold other values.
void ThroughHeir(TqlrVariables& v, const std::string& folder, TqlrVariables& back)
{
    TqlrReport parent(nullptr);
    new TqlrReportPage(&parent);
    for (int i = 0; i < v.Count(); ++i)
        parent.Variables()->SetVariable(v.GetItem(i)->Name(), rtl::Variant("parent's"));
    parent.SaveToFile(folder + "parent.xml");
    TqlrReport child(nullptr);
    child.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    child.SetParentReport(folder + "parent.xml");
    for (int i = 0; i < v.Count(); ++i) child.Variables()->SetVariable(v.GetItem(i)->Name(), v.GetItem(i)->Value());
    child.SaveToFile(folder + "child.xml");
    ReadTemplate(folder + "child.xml", back);
}

} // namespace

// Each kind of value a variable holds reads back from every file that holds
// variables whole (a number the script would read as another kind as its
// kind, the others as their full text): a currency with all four decimals, a date as
// the expression that gives it; Null and Empty stay apart.
TEST(ReportVariables, EveryKindOfValueReadsBackFromEachFile)
{
    const double moment = rtl::EncodeDate(2024, 3, 1) + rtl::EncodeTime(13, 45, 10, 0);
    const struct {
        const char* Name;
        rtl::Variant Value;
        std::string Back;  // the text read back, or "(Null)", "(Empty)"
    } cases[] = {
        {"currency of 17 digits", rtl::Variant::FromCurrencyScaled(12345678901234567LL), "1234567890123.4567"},
        {"largest currency", rtl::Variant::FromCurrencyScaled(INT64_MAX), "922337203685477.5807"},
        {"smallest currency", rtl::Variant::FromCurrencyScaled(INT64_MIN), "-922337203685477.5808"},
        {"currency below one", rtl::Variant::FromCurrencyScaled(-5000), "-0.5"},
        {"whole currency", rtl::Variant::FromCurrencyScaled(120000), "12"},
        {"double of 17 digits", rtl::Variant(3.141592653589793), "3.1415926535897931"},
        {"tenth", rtl::Variant(0.1), "0.1"},
        {"largest integer", rtl::Variant(9223372036854775807LL), "9223372036854775807"},
        {"Boolean", rtl::Variant(true), "True"},
        {"date", rtl::Variant::FromDate(moment), "EncodeDate(2024, 3, 1) + EncodeTime(13, 45, 10, 0)"},
        {"date past the years", rtl::Variant::FromDate(1e10), "EncodeDate(1899, 12, 30) + 1e+10"},
        {"text", rtl::Variant("a \"quoted\" & <b>"), "a \"quoted\" & <b>"},
        {"Null", rtl::Variant::Null(), "(Null)"},
        {"Empty", rtl::Variant::Empty(), "(Empty)"},
        {"empty text", rtl::Variant(""), "(Empty)"},
        {"short integer", rtl::Variant(int8_t(-128)), "-128"},
        {"byte", rtl::Variant(uint8_t(255)), "255"},
        {"small integer", rtl::Variant(int16_t(-32768)), "-32768"},
        {"word", rtl::Variant(uint16_t(65535)), "65535"},
        {"long word", rtl::Variant(uint32_t(4294967295u)), "4294967295"},
        {"smallest integer", rtl::Variant(INT64_MIN), "-9223372036854775808"},
        {"single", rtl::Variant(0.5f), "0.5"},
        {"8-bit text", rtl::Variant::AnsiString("ansi"), "ansi"},
        {"OLE text", rtl::Variant::OleStr("ole \xE2\x82\xAC"), "ole \xE2\x82\xAC"},
    };
    TqlrVariables v;
    for (const auto& c : cases) v.SetVariable(c.Name, c.Value);
    TempFolder dir;
    const struct {
        const char* File;
        void (*ReadBack)(TqlrVariables&, const std::string&, TqlrVariables&);
    } files[] = {{"variables file", ThroughVariablesFile}, {"template", ThroughTemplate}, {"heir", ThroughHeir},
                 {"every value", ThroughEveryValue}};
    for (const auto& f : files) {
        TqlrVariables back;
        f.ReadBack(v, dir.Path, back);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.File) + ": " + c.Name);
            const rtl::Variant got = back.GetVariable(c.Name);
            // A currency kept as its kind: its every digit.
            EXPECT_EQ(got.IsNull()                            ? "(Null)"
                      : got.IsEmpty()                         ? "(Empty)"
                      : got.VarType() == rtl::varCurrency     ? CurrencyText(got.AsCurrencyScaled())
                                                              : got.AsString(),
                      c.Back);
        }
    }
}

// The report evaluates a variable's text: each value a writer takes
// evaluates after the read as before the save, whichever file held it.
TEST(ReportVariables, ValuesEvaluateAlikeAfterEachFile)
{
    const double moment = rtl::EncodeDate(2023, 3, 15) + rtl::EncodeTime(6, 0, 0, 0);
    const struct {
        const char* Name;
        rtl::Variant Value;
    } cases[] = {
        {"Int", rtl::Variant(int32_t(42))},
        {"LeastInt", rtl::Variant(int32_t(INT32_MIN))},
        {"GreatestInt", rtl::Variant(int32_t(INT32_MAX))},
        {"Negative", rtl::Variant(-3.25)},
        {"Digits17", rtl::Variant(3.141592653589793)},
        {"Huge", rtl::Variant(1e300)},
        {"Int64", rtl::Variant(9007199254740993LL)},
        {"Bool", rtl::Variant(true)},
        {"Expression", rtl::Variant("'a' + 'b'")},
        {"Date", rtl::Variant::FromDate(moment)},
        {"Midnight", rtl::Variant::FromDate(rtl::EncodeDate(2024, 2, 29))},
        {"DayZero", rtl::Variant::FromDate(0)},
        {"SubMillisecond", rtl::Variant::FromDate(moment + 1e-9)},
        {"BeforeDayZero", rtl::Variant::FromDate(-1.25)},
        {"PastTheYears", rtl::Variant::FromDate(1e10)},
        {"YearOne", rtl::Variant::FromDate(rtl::EncodeDate(1, 1, 1) + rtl::EncodeTime(23, 59, 59, 999))},
        // Kinds whose plain digits the script reads as another kind.
        {"NegativeZero", rtl::Variant(-0.0)},
        {"WholeDouble", rtl::Variant(3.0)},
        {"Single", rtl::Variant(0.1f)},
        {"Currency", rtl::Variant::FromCurrencyScaled(125000)},
        {"SmallestCurrency", rtl::Variant::FromCurrencyScaled(INT64_MIN)},
        {"SmallInt64", rtl::Variant(5LL)},
        {"Byte", rtl::Variant(uint8_t(255))},
        {"Word", rtl::Variant(uint16_t(65535))},
        {"LongWord", rtl::Variant(uint32_t(4294967295u))},
    };
    auto engineReport = [] {
        auto r = std::make_unique<TqlrReport>(nullptr);
        r->SetEngine(std::make_unique<TqlrEngine>(r.get()));
        r->EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        return r;
    };
    auto evaluated = [](TqlrReport& r, const std::string& name) {
        try {
            const rtl::Variant v = r.Calc(name);
            return rtl::VarTypeAsText(v.VarType()) + ":" + rtl::VarToStr(v) + ":" +
                   (v.IsString() || v.IsNull() ? std::string() : ScriptNumberText(v));
        } catch (const std::exception& e) {
            return std::string("raises ") + e.what();
        }
    };
    auto before = engineReport();
    for (const auto& c : cases) before->Variables()->SetVariable(c.Name, c.Value);
    TempFolder dir;
    const struct {
        const char* File;
        void (*ReadBack)(TqlrVariables&, const std::string&, TqlrVariables&);
    } files[] = {{"variables file", ThroughVariablesFile}, {"template", ThroughTemplate}, {"heir", ThroughHeir},
                 {"form data", ThroughFormData}};
    for (const auto& f : files) {
        auto after = engineReport();
        f.ReadBack(*before->Variables(), dir.Path, *after->Variables());
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.File) + ": " + c.Name + " held " +
                         rtl::VarToStr(after->Variables()->GetVariable(c.Name)));
            EXPECT_EQ(evaluated(*after, c.Name), evaluated(*before, c.Name));
        }
    }
}

TEST(ReportVariables, ArrayKeysAsText)
{
    TqlrArray a;
    a.SetVariable(rtl::Variant(1), rtl::Variant("one"));
    EXPECT_EQ(a.GetVariable(rtl::Variant("1")).AsString(), "one");
    a.SetVariable(rtl::Variant("1"), rtl::Variant("uno"));
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.GetVariable(rtl::Variant(1)).AsString(), "uno");
    EXPECT_TRUE(a.GetVariable(rtl::Variant(2)).IsNull());
}

namespace variablestest {

struct TAutomation : rtl::IDispatchObject {
    rtl::Variant GetProperty(const std::string&, const std::vector<rtl::Variant>&) override { return {}; }
    void SetProperty(const std::string&, const std::vector<rtl::Variant>&, const rtl::Variant&) override {}
    rtl::Variant Call(const std::string&, const std::vector<rtl::Variant>&) override { return {}; }
};

// The values no file holds: an array, an automation object, an object of
// the program.
std::vector<std::pair<std::string, rtl::Variant>> UnwritableValues(rtl::TObject* object)
{
    return {{"array", rtl::VarArrayOf({rtl::Variant(1), rtl::Variant("two")})},
            {"typed array", rtl::VarArrayCreate({0, 1}, rtl::varInteger)},
            {"NaN", rtl::Variant(std::numeric_limits<double>::quiet_NaN())},
            {"infinity", rtl::Variant(std::numeric_limits<double>::infinity())},
            {"single infinity", rtl::Variant(-std::numeric_limits<float>::infinity())},
            {"date NaN", rtl::Variant::FromDate(std::numeric_limits<double>::quiet_NaN())},
            {"automation", rtl::Variant(std::make_shared<TAutomation>())},
            {"object", rtl::Variant::FromObject(object)}};
}

// Whether a variable holds the value it was given again (a NaN is one).
bool HoldsAgain(const rtl::Variant& now, const rtl::Variant& value)
{
    if (value.IsArray()) return now.IsArray() && now.VarType() == value.VarType();
    if (value.IsFloat() && std::isnan(value.AsDouble()))
        return now.VarType() == value.VarType() && std::isnan(now.AsDouble());
    return SameValue(now, value);
}

std::string RefusalOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(written)";
}

std::string FileText(const std::string& file)
{
    rtl::TFileStream f(file, rtl::fmOpenRead);
    std::string s(static_cast<std::size_t>(f.Size()), '\0');
    f.ReadBuffer(s.data(), f.Size());
    return s;
}

} // namespace variablestest

// A value no file holds is refused by every writer, naming the variable,
// and the file written before stays as it was: never written without its
// value, to read back as Null.
TEST(ReportVariables, ValuesNoFileHoldsAreRefusedByEachWriter)
{
    using namespace variablestest;
    TempFolder dir;
    TqlrReport host(nullptr);
    for (const auto& [kind, value] : UnwritableValues(&host)) {
        SCOPED_TRACE(kind);
        TqlrReport r(nullptr);
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        new TqlrReportPage(&r);
        r.Variables()->SetVariable("Title", rtl::Variant("kept"));
        r.SaveToFile(dir.Path + "t.xml");
        r.Variables()->SaveToFile(dir.Path + "v.xml");
        const std::string earlierTemplate = FileText(dir.Path + "t.xml"),
                          earlierVariables = FileText(dir.Path + "v.xml");
        r.Variables()->SetVariable("Held", value);

        const struct {
            const char* Writer;
            std::function<void()> Write;
        } writers[] = {
            {"variables file", [&] { r.Variables()->SaveToFile(dir.Path + "v.xml"); }},
            {"variables stream", [&] { rtl::TMemoryStream ms; r.Variables()->SaveToStream(ms); }},
            {"template file", [&] { r.SaveToFile(dir.Path + "t.xml"); }},
            {"template stream", [&] { rtl::TMemoryStream ms; r.SaveToStream(ms, true, true, false); }},
            {"form data", [&] { rtl::TMemoryStream ms; rtl::WriteComponentToStream(ms, &r); }},
        };
        for (const auto& w : writers) {
            SCOPED_TRACE(w.Writer);
            const std::string refusal = RefusalOf(w.Write);
            EXPECT_NE(refusal.find("The variable \"Held\" cannot be saved"), std::string::npos) << refusal;
        }
        EXPECT_EQ(FileText(dir.Path + "t.xml"), earlierTemplate);
        EXPECT_EQ(FileText(dir.Path + "v.xml"), earlierVariables);
        // The report's own value is untouched by the refusals.
        EXPECT_TRUE(HoldsAgain(r.Variables()->GetVariable("Held"), value));
    }
}

// The copies a report writes and reads back within the program keep such a
// value: a run, whose template is read back when it ends, and a load that
// fails and gives the template in hand back.
TEST(ReportVariables, ValuesNoFileHoldsSurviveTheReportsOwnCopies)
{
    using namespace variablestest;
    TqlrReport host(nullptr);
    for (const auto& [kind, value] : UnwritableValues(&host)) {
        SCOPED_TRACE(kind);
        TqlrReport r(nullptr);
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        auto* page = new TqlrReportPage(&r);
        page->SetName("Page1");
        r.Variables()->SetVariable("Title", rtl::Variant("'t'"));
        r.Variables()->SetVariable("Held", value);
        auto holdsIt = [&] { return HoldsAgain(r.Variables()->GetVariable("Held"), value); };

        EXPECT_TRUE(r.PrepareReport()) << r.Errors()->Text();
        EXPECT_TRUE(holdsIt()) << "after a run";

        // Form data cut short, read over the report: the read fails
        // part-way and the template in hand is put back.
        rtl::TMemoryStream form;
        {
            TqlrReport other(nullptr);
            auto* p = new TqlrReportPage(&other);
            p->SetName("Page2");
            rtl::WriteComponentToStream(form, &other);
        }
        form.SetSize(form.Size() - 8);
        form.SetPosition(0);
        EXPECT_THROW(rtl::ReadComponentFromStream(form, &r), std::exception);
        EXPECT_NE(r.FindObject("Page1"), nullptr);
        EXPECT_TRUE(holdsIt()) << "after a failed load";
        EXPECT_EQ(r.Variables()->GetVariable("Title").AsString(), "'t'");
    }
}

namespace variablestest {

// A value of each kind a variable holds, apart by kind and bits.
std::vector<std::pair<std::string, rtl::Variant>> EveryKindOfValue()
{
    return {
        {"Date", rtl::Variant::FromDate(rtl::EncodeDate(2023, 3, 15) + rtl::EncodeTime(6, 0, 0, 0))},
        {"SubMsDate", rtl::Variant::FromDate(45000.123456789)},
        {"Currency", rtl::Variant::FromCurrencyScaled(125000)},
        {"SmallestCurrency", rtl::Variant::FromCurrencyScaled(INT64_MIN)},
        {"Int64", rtl::Variant(9007199254740993LL)},
        {"SmallInt64", rtl::Variant(5LL)},
        {"Integer", rtl::Variant(int32_t(-7))},
        {"ShortInt", rtl::Variant(int8_t(-128))},
        {"Byte", rtl::Variant(uint8_t(255))},
        {"Smallint", rtl::Variant(int16_t(-32768))},
        {"Word", rtl::Variant(uint16_t(65535))},
        {"LongWord", rtl::Variant(uint32_t(4294967295u))},
        {"Double", rtl::Variant(0.1)},
        {"Double17", rtl::Variant(0.30000000000000004)},
        {"WholeDouble", rtl::Variant(3.0)},
        {"NegativeZero", rtl::Variant(-0.0)},
        {"HugeDouble", rtl::Variant(1e300)},
        {"Single", rtl::Variant(0.1f)},
        {"NegativeZeroSingle", rtl::Variant(-0.0f)},
        {"Boolean", rtl::Variant(true)},
        {"Text", rtl::Variant("a \"quoted\" & <b>")},
        {"Expression", rtl::Variant("'a' + 'b'")},
        {"OleText", rtl::Variant::OleStr("ole \xE2\x82\xAC")},
        {"Null", rtl::Variant::Null()},
        {"Empty", rtl::Variant::Empty()},
    };
}

// The kind and the bits of a value: two values alike here are the same.
std::string KindAndBits(const rtl::Variant& v)
{
    std::string text = rtl::VarTypeAsText(v.VarType()) + ":";
    if (v.IsNull() || v.IsEmpty()) return text;
    switch (v.VarType()) {
    case rtl::varSingle: case rtl::varDouble: case rtl::varDate: {
        const double d = v.AsDouble();
        uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        return text + std::to_string(bits);
    }
    case rtl::varCurrency: return text + std::to_string(v.AsCurrencyScaled());
    case rtl::varBoolean: return text + (v.AsBoolean() ? "true" : "false");
    case rtl::varString: case rtl::varOleStr: case rtl::varUString: return text + v.AsString();
    default: return text + std::to_string(v.AsInt64());
    }
}

std::string Repeated(const std::string& s, int n)
{
    std::string out;
    out.reserve(s.size() * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

} // namespace variablestest

// A load the report refuses gives the template in hand back: every
// variable's value of its own kind, bit for bit, on each road a load is
// refused by.
TEST(ReportVariables, ARefusedLoadGivesEveryValueBackExactly)
{
    using namespace variablestest;
    TempFolder dir;
    rtl::WriteFileAtomic(dir.Path + "bad.xml", std::string_view("<TqlrReport><TqlrReportPage Name=\"X\"><oops"));
    // An heir past the object limit only with its parent's objects.
    const int half = kMaxComponents / 2 + 10;
    const std::string memos = Repeated("<TqlrMemoView Width=\"10\" Height=\"10\"/>", half);
    rtl::WriteFileAtomic(dir.Path + "parent.xml",
                         "<?xml version=\"1.0\"?><TqlrReport><TqlrReportPage Name=\"P\"><TqlrMasterData Name=\"PM\">" +
                             memos + "</TqlrMasterData></TqlrReportPage></TqlrReport>");
    rtl::WriteFileAtomic(dir.Path + "heir.xml",
                         "<?xml version=\"1.0\"?><TqlrReport ParentReport=\"parent.xml\"><TqlrReportPage Name=\"H\">"
                         "<TqlrMasterData Name=\"HM\">" +
                             memos + "</TqlrMasterData></TqlrReportPage></TqlrReport>");
    rtl::TMemoryStream cutForm;
    {
        TqlrReport other(nullptr);
        new TqlrReportPage(&other);
        rtl::WriteComponentToStream(cutForm, &other);
    }
    cutForm.SetSize(cutForm.Size() - 8);

    const struct {
        const char* Road;
        std::function<void(TqlrReport&)> Refuse;
    } roads[] = {
        {"damaged template", [&](TqlrReport& r) { r.LoadFromFile(dir.Path + "bad.xml"); }},
        {"heir past the object limit",
         [&](TqlrReport& r) {
             r.LoadFromFile(dir.Path + "heir.xml");
             EXPECT_GE(r.Errors()->IndexOf(kTooManyObjectsMessage), 0) << r.Errors()->Text();
         }},
        {"parent cut off", [&](TqlrReport& r) { r.SetParentReport(dir.Path + "bad.xml"); }},
        {"template to inherit cut off",
         [&](TqlrReport& r) { EXPECT_FALSE(r.InheritFromTemplate(dir.Path + "bad.xml", TqlrInheriteMode::imDelete)); }},
        {"form data cut off",
         [&](TqlrReport& r) {
             cutForm.SetPosition(0);
             EXPECT_THROW(rtl::ReadComponentFromStream(cutForm, &r), std::exception);
         }},
        {"a run", [&](TqlrReport& r) { EXPECT_TRUE(r.PrepareReport()) << r.Errors()->Text(); }},
    };
    const auto values = EveryKindOfValue();
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Road);
        TqlrReport r(nullptr);
        r.SetEngine(std::make_unique<TqlrEngine>(&r));
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        r.EngineOptions()->DestroyForms = true;
        auto* page = new TqlrReportPage(&r);
        page->SetName("Page1");
        for (const auto& [name, value] : values) r.Variables()->SetVariable(name, value);
        road.Refuse(r);
        EXPECT_NE(r.FindObject("Page1"), nullptr);
        ASSERT_EQ(r.Variables()->Count(), static_cast<int>(values.size()));
        for (const auto& [name, value] : values)
            EXPECT_EQ(KindAndBits(r.Variables()->GetVariable(name)), KindAndBits(value)) << name;
    }
}

// A number kept with its kind reads back as that kind where its text is a
// number of the kind; a kind no reader knows, or a text of no such number
// (a file edited by hand), leaves the text, as before kinds were kept.
TEST(ReportVariables, AKeptKindReadsBackOnlyOverANumberOfItsKind)
{
    using variablestest::KindAndBits;
    const struct {
        const char* Value;
        const char* Kind;
        rtl::Variant Back;
    } cases[] = {
        {"12.5", "Currency", rtl::Variant::FromCurrencyScaled(125000)},
        {"-922337203685477.5808", "Currency", rtl::Variant::FromCurrencyScaled(INT64_MIN)},
        {"922337203685477.5808", "Currency", rtl::Variant("922337203685477.5808")},
        {"1.23456", "Currency", rtl::Variant("1.23456")},
        {"x", "Currency", rtl::Variant("x")},
        {"0.1", "Single", rtl::Variant(0.1f)},
        {"-0", "Double", rtl::Variant(-0.0)},
        {"255", "Byte", rtl::Variant(uint8_t(255))},
        {"256", "Byte", rtl::Variant("256")},
        {"1", "Nonsense", rtl::Variant("1")},
        {"1+1", "Integer", rtl::Variant("1+1")},
    };
    std::string xml = "<?xml version=\"1.0\"?><variables>";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        xml += "<item Name=\"V" + std::to_string(i) + "\" Value=\"" + cases[i].Value + "\" ValueKind=\"" +
               cases[i].Kind + "\"/>";
    xml += "</variables>";
    rtl::TStringStream in(xml);
    TqlrVariables v;
    v.LoadFromStream(in);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(KindAndBits(v.GetVariable("V" + std::to_string(i))), KindAndBits(cases[i].Back))
            << cases[i].Value << " " << cases[i].Kind;
}

namespace variable_name_index {

// Names that equal in pairs, case ignored (ASCII, accented, Greek), a
// category header and the empty name.
const std::vector<std::string> kNames = {"", "Head", "HEAD", "body", "Body", "\xC3\xA9t\xC3\xA9",
                                         "\xC3\x89T\xC3\x89", "\xCE\xB1\xCE\xB2", "\xCE\x91\xCE\x92", " Cat",
                                         "x1", "X2"};

// The rule the list keeps, by walking it.
int FirstIndex(const TqlrVariables& list, const std::string& name)
{
    for (int i = 0; i < list.Count(); ++i)
        if (rtl::AnsiCompareText(list.GetItem(i)->Name(), name) == 0) return i;
    return -1;
}

} // namespace variable_name_index

// Seeded random sequences of every change a list sees (names set, added
// into a category, renamed, copied over, deleted, inserted, moved to the
// other list, the list cleared or assigned): IndexOf and GetVariable give
// what a walk over the list gives after each step, the first of the
// variables holding a name.
TEST(ReportVariables, NamesAreFoundAsAWalkOverTheListThroughEveryChange)
{
    using namespace variable_name_index;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        TqlrVariables lists[2];
        for (int step = 0; step < 300; ++step) {
            TqlrVariables& list = lists[pick(2)];
            TqlrVariables& other = &list == &lists[0] ? lists[1] : lists[0];
            const std::string name = kNames[static_cast<std::size_t>(pick(static_cast<int>(kNames.size())))];
            TqlrVariable* item = list.Count() ? list.GetItem(pick(list.Count())) : nullptr;
            switch (item ? pick(9) : 0) {
            case 0: list.SetVariable(name, rtl::Variant(step)); break;
            case 1: list.AddVariable("Cat", name, rtl::Variant(step)); break;
            case 2: item->SetName(name); break;
            case 3: list.Delete(item->Index()); break;
            case 4: list.Insert(pick(list.Count()))->SetName(name); break;
            case 5: item->SetCollection(&other); break;
            case 6: item->Assign(list.GetItem(pick(list.Count()))); break;
            case 7: list.DeleteVariable(name); break;
            default: pick(2) ? list.Clear() : list.Assign(&other); break;
            }
            for (TqlrVariables* l : {&lists[0], &lists[1]})
                for (const std::string& n : kNames) {
                    const int first = FirstIndex(*l, n);
                    ASSERT_EQ(l->IndexOf(n), first) << "step " << step << " name '" << n << "'";
                    if (first >= 0) {
                        EXPECT_EQ(l->GetVariable(n), l->GetItem(first)->Value());
                    }
                }
        }
    }
}

// Setting variables of new names one by one grows about tenfold with ten
// times the names, and keeps them in the order set.
TEST(ReportVariables, SettingNewNamesGrowsLinearly)
{
    if (tectest::kSanitizedBuild) GTEST_SKIP() << "growth is measured on the ordinary build";
    EXPECT_TRUE(tectest::GrowthUnder(
        [](int n) {
            TqlrVariables vars;
            const double seconds = tectest::CpuSeconds([&] {
                for (int i = 0; i < n; ++i) vars.SetVariable("V" + std::to_string(i), rtl::Variant(i));
            });
            EXPECT_EQ(vars.GetItem(n - 1)->Name(), "V" + std::to_string(n - 1));
            EXPECT_EQ(vars.GetVariable("v0"), rtl::Variant(0));
            return seconds;
        },
        2000, 50, 3));
}
