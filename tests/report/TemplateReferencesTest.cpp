// One rule for character references in a template: a reference to no
// character or an unknown entity, in an object's text or in a variable the
// template holds, refuses the read whether the report was empty or held a
// template (as a variables file refuses it); "&apos;" is a standard entity
// and reads as an apostrophe everywhere.  A reference is "&#", ASCII
// decimal digits and ";", and names a character other than NUL.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Files.h"
#include "report/qlrClass.h"
#include "report/qlrVariables.h"
#include "report/qlrXMLSerializer.h"
#include "TemplateFixture.h"

namespace template_references {

using namespace qlr;
using namespace templatefixture;

std::string Hex(const std::string& s)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : s) out += std::string{digits[c >> 4], digits[c & 15]};
    return out;
}

std::string Replaced(std::string text, const std::string& what, const std::string& by)
{
    const std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), by);
    return text;
}

// A template whose memo TM and variable V hold mark: Page1 > Band > TM.
std::string TemplateHolding(const std::string& dir, const std::string& mark)
{
    TqlrReport t(nullptr);
    auto* page = new TqlrReportPage(&t);
    page->SetName("TPage");
    auto* band = new TqlrMasterData(page);
    band->SetName("TBand");
    AddMemo(band, "TM", mark);
    t.Variables()->SetVariable("V", rtl::Variant(mark));
    t.SaveToFile(dir + "t.xml");
    return rtl::ReadFileBytes(dir + "t.xml");
}

std::string VariableOf(TqlrReport& r)
{
    const rtl::Variant v = r.Variables()->GetVariable("V");
    return v.IsNull() ? "<none>" : v.AsString();
}

TEST(TemplateReferences, OneRuleForEveryReportAndEveryPlace)
{
    TempFolder dir;
    const struct {
        const char* Reference;
        const char* Reads;   // nullptr: refused
    } references[] = {{"&foo;", nullptr},  {"&#55296;", nullptr}, {"&#1114112;", nullptr}, {"&#x41;", nullptr},
                      {"& ;", nullptr},    {"&#$41;", nullptr},   {"&#0x41;", nullptr},    {"&#+65;", nullptr},
                      {"&# 65;", nullptr}, {"&#65 ;", nullptr},   {"&#0;", nullptr},       {"&#000;", nullptr},
                      {"&#65;", "A"},      {"&#0065;", "A"},      {"&apos;", "'"},         {"a&apos;&amp;b", "a'&b"}};
    for (const auto& ref : references) {
        // The mark as long as the reference: the variable's text is put in
        // the property data by its bytes, its length written before it.
        const std::string reference = ref.Reference, mark(reference.size(), '~');
        const std::string text = TemplateHolding(dir.Path, mark);
        const struct {
            const char* Place;
            std::string File;
        } places[] = {{"memo text", Replaced(text, "Text=\"" + mark, "Text=\"" + reference)},
                      {"template variable", Replaced(text, Hex(mark), Hex(reference))}};
        for (const auto& place : places) {
            rtl::WriteFileAtomic(dir.Path + "bad.xml", std::string_view(place.File));
            for (const bool held : {false, true}) {
                SCOPED_TRACE(reference + " in the " + place.Place + (held ? ", over a held report" : ", fresh"));
                TqlrReport r(nullptr);
                r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
                if (held) BuildOwn(r);
                r.LoadFromFile(dir.Path + "bad.xml");
                if (!ref.Reads) {
                    const std::string says = place.Place[0] == 'm' ? std::string(kBadReferenceMessage)
                                                                   : "The file is damaged: Variables item 1 holds";
                    EXPECT_NE(r.Errors()->Text().find(says), std::string::npos) << r.Errors()->Text();
                    EXPECT_EQ(r.FindObject("TM"), nullptr);
                    EXPECT_EQ(TextOf(r, "Memo1"), held ? "own" : "<none>");
                    EXPECT_EQ(r.FileName(), "");
                    continue;
                }
                EXPECT_EQ(r.Errors()->Count(), 0) << r.Errors()->Text();
                EXPECT_EQ(TextOf(r, "TM"), place.Place[0] == 'm' ? ref.Reads : mark);
                EXPECT_EQ(VariableOf(r), place.Place[0] == 't' ? ref.Reads : mark);
            }
        }
        // A variables file reads and refuses references as the template does.
        TqlrVariables vars;
        vars.SetVariable("V", rtl::Variant(mark));
        vars.SaveToFile(dir.Path + "v.xml");
        rtl::WriteFileAtomic(dir.Path + "v.xml",
                             std::string_view(Replaced(rtl::ReadFileBytes(dir.Path + "v.xml"), mark, reference)));
        TqlrVariables back;
        if (!ref.Reads) {
            EXPECT_ANY_THROW(back.LoadFromFile(dir.Path + "v.xml")) << reference;
            continue;
        }
        back.LoadFromFile(dir.Path + "v.xml");
        EXPECT_EQ(back.GetVariable("V").AsString(), ref.Reads);
    }
}

// What the writer makes of texts holding NUL, "&#0;" and the other forms a
// reader refuses reads back as it was, without a word.
TEST(TemplateReferences, TextsLikeRefusedReferencesReadBack)
{
    TempFolder dir;
    const std::string text = std::string("a\0b&#0;&#$41;&#x41;&# 65;", 25) + "=";
    TemplateHolding(dir.Path, text);
    TqlrReport r(nullptr);
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    r.LoadFromFile(dir.Path + "t.xml");
    EXPECT_EQ(r.Errors()->Count(), 0) << r.Errors()->Text();
    EXPECT_EQ(TextOf(r, "TM"), text);
    EXPECT_EQ(VariableOf(r), text);
}

// A refused reference is refused in every list the template carries, as
// the list files refuse it, and the refusal names where it stood: the list
// and item, or the object by its label.
TEST(TemplateReferences, TheRefusalNamesTheListItemOrTheObject)
{
    TempFolder dir;
    const std::string mark = "~~~~~~";
    TqlrReport t(nullptr);
    auto* page = new TqlrReportPage(&t);
    page->SetName("TPage");
    auto* band = new TqlrMasterData(page);
    band->SetName("TBand");
    AddMemo(band, "TM", mark + "1");
    AddMemo(band, "", mark + "2");
    t.Variables()->SetVariable("V", rtl::Variant(std::string("value")));
    t.Styles()->Add()->SetName(mark);
    t.SaveToFile(dir.Path + "t.xml");
    const std::string text = rtl::ReadFileBytes(dir.Path + "t.xml");
    const std::string damaged = "The file is damaged: ";
    const struct {
        const char* What;
        std::string File;
        std::string Says;
    } cases[] = {
        {"style name", Replaced(text, Hex(mark), Hex("&#x41;")),
         damaged + "Style item 1 holds an unknown entity or a reference to no character"},
        {"bare ampersand in a style name", Replaced(text, Hex(mark), Hex("a&bcde")),
         damaged + "Style item 1 holds an unknown entity or a reference to no character"},
        {"variable", Replaced(text, Hex("value"), Hex("&foo;")),
         damaged + "Variables item 1 holds an unknown entity or a reference to no character"},
        {"named memo", Replaced(text, mark + "1", "&foo;"), std::string(kBadReferenceMessage) + " (TM)"},
        {"memo of no name", Replaced(text, mark + "2", "&#0;"),
         std::string(kBadReferenceMessage) + " (TqlrMemoView of no name in TBand)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        rtl::WriteFileAtomic(dir.Path + "bad.xml", std::string_view(k.File));
        TqlrReport r(nullptr);
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        r.LoadFromFile(dir.Path + "bad.xml");
        EXPECT_EQ(r.Errors()->Text(), k.Says + "\n");
        EXPECT_EQ(r.Styles()->Count(), 0);
        EXPECT_EQ(r.FindObject("TM"), nullptr);
    }
}

// An heir's element of an inherited object of no name is named by the
// object's class and its place in the parent template.
TEST(TemplateReferences, AnInheritedObjectOfNoNameIsNamedByItsPlace)
{
    TempFolder dir;
    {
        TqlrReport parent(nullptr);
        auto* page = new TqlrReportPage(&parent);
        page->SetName("TPage");
        AddMemo(new TqlrMasterData(page), "", "inherited");
        parent.SaveToFile(dir.Path + "parent.xml");
    }
    TqlrReport heir(nullptr);
    heir.SetParentReport(dir.Path + "parent.xml");
    for (TqlrComponent* c : heir.AllObjects())
        if (auto* memo = dynamic_cast<TqlrMemoView*>(c)) memo->SetText("~~~~~~");
    heir.SaveToFile(dir.Path + "heir.xml");
    rtl::WriteFileAtomic(dir.Path + "heir.xml",
                         std::string_view(Replaced(rtl::ReadFileBytes(dir.Path + "heir.xml"), "~~~~~~", "&#x41;")));
    TqlrReport r(nullptr);
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    r.LoadFromFile(dir.Path + "heir.xml");
    EXPECT_EQ(r.Errors()->Text(),
              std::string(kBadReferenceMessage) + " (TqlrMemoView of no name at TPage#0#0)\n");
}

} // namespace template_references
