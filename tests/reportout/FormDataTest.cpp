// The report kept in form data (the component stream a form stores its
// report in): random values of every published property of every view
// class, the page, the band and the report, with hard memo texts, read back
// into a new report; and the variables' and styles' texts.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TypInfo.h"
#include "report/qlrClass.h"
#include "report/qlrVariables.h"
#include "reportout/qlrCross.h"

// The walk over every published value (TemplateValuesTest.cpp).
namespace template_values_test {
void EachValue(rtl::TObject* obj, const std::string& prefix,
               const std::function<void(const std::string&, const rtl::TPropInfo*, rtl::TObject*)>& visit,
               int depth);
std::string ValueText(const rtl::TPropInfo* p, const rtl::TObject* o);
} // namespace template_values_test

namespace form_data_test {

using namespace qlr;
using rtl::TTypeKind;

// Besides the names and links the walk passes over: a picture's index into
// the prepared pages' picture cache (no template value), a memo's style
// name (it brings the style's values along) and the printer (a name this
// machine may not have).
const std::set<std::string> kNotCompared = {"ImageIndex", "Style", "Printer"};

// Texts a file can get wrong: line breaks, quotes, markup, non-Latin,
// emoji, character 1 before a letter, blanks at the ends.
const std::vector<std::string> kHardTexts = {
    "a\r\nb", "\"q\" 'q'", "<&>=", "\xD0\x96\xD0\xB8\xD0\xB2", "\xE6\xBC\xA2\xE5\xAD\x97",
    "\xF0\x9F\x98\x80", "\x01" "A", " x\t", "",
};

using template_values_test::EachValue;
using template_values_test::ValueText;

// Sets a writable value at random: a float at 0 half of the time (the
// stream's own default, where many objects start elsewhere).
void SetRandom(const rtl::TPropInfo* p, rtl::TObject* o, std::mt19937& rng)
{
    if (!p->IsWritable() || kNotCompared.count(p->Name())) return;
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    try {
        switch (p->Kind()) {
        case TTypeKind::tkFloat: p->SetFloat(o, pick(2) ? 0.0L : 0.25L * (1 + pick(40))); break;
        case TTypeKind::tkString: case TTypeKind::tkLString: case TTypeKind::tkWString: case TTypeKind::tkUString:
            p->SetStr(o, kHardTexts[pick(static_cast<int>(kHardTexts.size()))]);
            break;
        case TTypeKind::tkEnumeration: {
            const rtl::TTypeInfo* t = p->PropType();
            const int64_t count = t->EnumMax - t->EnumMin + 1;
            if (count > 0) p->SetOrd(o, t->EnumMin + pick(static_cast<int>(count)));
            break;
        }
        case TTypeKind::tkSet: p->SetOrd(o, p->GetOrd(o) ^ (1 << pick(3))); break;
        case TTypeKind::tkInteger: p->SetOrd(o, pick(3) == 0 ? 0 : pick(200)); break;
        default: break;
        }
    } catch (const rtl::Exception&) {
        // a value the object refuses: it keeps its own
    }
}

// Every value of every object of the report (and its own), with each
// memo's text, as "object.path" -> value.
std::map<std::string, std::string> State(TqlrReport& r)
{
    std::map<std::string, std::string> state;
    auto add = [&](rtl::TObject* obj, const std::string& name) {
        EachValue(obj, name + ".", [&](const std::string& path, const rtl::TPropInfo* p, rtl::TObject* o) {
            if (!kNotCompared.count(p->Name())) state[path] = ValueText(p, o);
        }, 0);
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(obj)) state[name + ".Text"] = m->Text();
        if (auto* c = dynamic_cast<TqlrComponent*>(obj); c && c != &r)
            state[name + ".Parent"] = c->Parent() ? c->Parent()->Name() : "-";
    };
    add(&r, "Report");
    for (TqlrComponent* c : r.AllObjects()) add(c, c->Name());
    return state;
}

// A report (Page1 / MasterData1 / one object of each view class) whose
// values are all set at random from seed.
void Build(TqlrReport& report, unsigned seed)
{
    RegisterCrossTab();
    std::mt19937 rng(seed);
    report.SetName("Report1");
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("MasterData1");
    int k = 0;
    for (const rtl::TClassInfo* cls : rtl::RegisteredClasses()) {
        if (!cls->CanCreate() || !cls->InheritsFrom("TqlrView")) continue;
        auto* c = dynamic_cast<TqlrComponent*>(cls->Create(band));
        c->SetParent(band);
        c->SetName("Obj" + std::to_string(++k));
    }
    auto randomize = [&](rtl::TObject* obj) {
        EachValue(
            obj, "", [&](const std::string&, const rtl::TPropInfo* p, rtl::TObject* o) { SetRandom(p, o, rng); }, 0);
    };
    randomize(page);
    randomize(band);
    for (TqlrComponent* c : band->Objects()) {
        randomize(c);
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c)) {
            std::string text;
            for (const std::string& t : kHardTexts) text += t;
            m->SetText(text);
            // A condition that is only blanks reads back empty: the
            // highlight is then off whatever its values.
            if (rtl::Trim(m->Highlight()->Condition()).empty()) m->Highlight()->SetCondition("1 = 1");
        }
    }
    randomize(report.PreviewOptions());
    randomize(report.PrintOptions());
    randomize(report.ReportOptions());
}

void ThroughFormData(TqlrReport& from, TqlrReport& to)
{
    rtl::TMemoryStream ms;
    rtl::WriteComponentToStream(ms, &from);
    ms.SetPosition(0);
    rtl::ReadComponentFromStream(ms, &to);
}

} // namespace form_data_test

using namespace form_data_test;

TEST(FormData, EveryValueOfEveryViewClassReadsBackIntoANewReport)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TqlrReport report(nullptr);
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        Build(report, seed);
        const auto before = State(report);
        TqlrReport fresh(nullptr);
        fresh.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ThroughFormData(report, fresh);
        const auto after = State(fresh);
        for (const auto& [path, value] : before) {
            auto found = after.find(path);
            EXPECT_TRUE(found != after.end() && found->second == value)
                << path << ": wrote " << value << ", read " << (found == after.end() ? "nothing" : found->second);
        }
        EXPECT_EQ(fresh.Errors()->Text(), "");
    }
}

// The standard collection form decodes character 1 before a character c as
// c + 128: the lists in form data are the template's texts instead.
TEST(FormData, VariableAndStyleTextsReadBackAsWritten)
{
    TqlrReport report(nullptr);
    report.SetName("Report1");
    for (std::size_t i = 0; i < kHardTexts.size(); ++i) {
        TqlrVariable* v = report.Variables()->Add();
        v->SetName("v" + std::to_string(i) + kHardTexts[i]);
        v->SetValue(rtl::Variant("\x01" "A" + kHardTexts[i]));
    }
    report.Styles()->Add()->SetName("st\x01" "A\xC3\xA9");
    TqlrReport fresh(nullptr);
    ThroughFormData(report, fresh);
    ASSERT_EQ(fresh.Variables()->Count(), report.Variables()->Count());
    for (int i = 0; i < report.Variables()->Count(); ++i) {
        EXPECT_EQ(fresh.Variables()->GetItem(i)->Name(), report.Variables()->GetItem(i)->Name());
        EXPECT_EQ(rtl::VarToStr(fresh.Variables()->GetItem(i)->Value()),
                  rtl::VarToStr(report.Variables()->GetItem(i)->Value()));
    }
    ASSERT_EQ(fresh.Styles()->Count(), 1);
    EXPECT_EQ(fresh.Styles()->Item(0)->Name(), "st\x01" "A\xC3\xA9");
}

// A report that keeps its template out of form data writes there neither
// its objects nor its lists nor its script.
TEST(FormData, StoreInDFMOffLeavesTheTemplateOut)
{
    TqlrReport report(nullptr);
    report.SetName("Report1");
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    report.Variables()->Add()->SetName("secret");
    report.Styles()->Add()->SetName("style1");
    report.ScriptText()->SetText("begin ShowMessage('secret'); end.");
    report.SetStoreInDFM(false);
    rtl::TMemoryStream ms;
    rtl::WriteComponentToStream(ms, &report);
    const std::string bytes(ms.Memory(), ms.Memory() + ms.Size());
    for (const char* kept : {"Page1", "secret", "style1", "ShowMessage"})
        EXPECT_EQ(bytes.find(kept), std::string::npos) << kept;
    ms.SetPosition(0);
    TqlrReport fresh(nullptr);
    rtl::ReadComponentFromStream(ms, &fresh);
    EXPECT_FALSE(fresh.StoreInDFM());
    EXPECT_EQ(fresh.FindObject("Page1"), nullptr);
    EXPECT_EQ(fresh.Variables()->Count(), 0);
    EXPECT_EQ(fresh.Styles()->Count(), 0);
}
