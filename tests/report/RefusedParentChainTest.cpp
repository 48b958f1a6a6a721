// A parent chain that cannot be read whole (a template further up missing,
// damaged, holding a bad reference, not a template, or leading back) refuses
// the read of the heir, and a parent that cannot be read refuses the call
// that sets it: the report stays exactly as it was, the objects the caller
// holds stay valid, and the errors name the file refused and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/rtl/Files.h"
#include "report/qlrClass.h"
#include "report/qlrVariables.h"
#include "report/qlrXML.h"
#include "report/qlrXMLSerializer.h"
#include "TemplateFixture.h"

namespace refused_parent_chain {

using namespace qlr;
using namespace templatefixture;

// Class, name, inherited mark and text of every object, then the variables.
std::string StateOf(TqlrReport& r)
{
    std::string s = "parent=" + r.ParentReport() + "\n";
    for (TqlrComponent* c : r.AllObjects()) {
        s += c->ClassName() + ":" + c->Name() + (c->IsAncestor() ? "^" : "");
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c)) s += "=" + m->Text();
        s += "\n";
    }
    for (int i = 0; i < r.Variables()->Count(); ++i) s += "var " + r.Variables()->GetItem(i)->Name() + "\n";
    return s;
}

// Whether one error line names file (any file: nullptr) and gives reason.
bool Says(TqlrReport& r, const char* file, const std::string& reason)
{
    for (int i = 0; i < r.Errors()->Count(); ++i) {
        const std::string& line = r.Errors()->Strings(i);
        if ((!file || line.find(file) != std::string::npos) && line.find(reason) != std::string::npos) return true;
    }
    return false;
}

// g.xml: Page1 > B > GM "gm".  sub/p.xml inherits it and adds PM; sub/h/h.xml
// inherits p.xml and adds HM, and a page HPage of its own holding HM2.
struct Chain {
    TempFolder dir;
    std::string heir;
    Chain()
    {
        std::filesystem::create_directories(dir.Path + "sub/h");
        {
            TqlrReport g(nullptr);
            g.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            auto* band = new TqlrMasterData(new TqlrReportPage(&g));
            band->Parent()->SetName("Page1");
            band->SetName("B");
            AddMemo(band, "GM", "gm");
            g.SaveToFile(dir.Path + "g.xml");
        }
        {
            TqlrReport p(nullptr);
            p.SetParentReport(dir.Path + "g.xml");
            AddMemo(p.FindObject("B"), "PM", "pm");
            p.SaveToFile(dir.Path + "sub/p.xml");
        }
        TqlrReport h(nullptr);
        h.SetParentReport(dir.Path + "sub/p.xml");
        AddMemo(h.FindObject("B"), "HM", "hm");
        AddMemo(new TqlrMasterData(new TqlrReportPage(&h)), "HM2", "hm2")->Parent()->Parent()->SetName("HPage");
        heir = dir.Path + "sub/h/h.xml";
        h.SaveToFile(heir);
    }
    void Replace(const std::string& file, const std::string& what, const std::string& by)
    {
        std::string text = rtl::ReadFileBytes(dir.Path + file);
        text.replace(text.find(what), what.size(), by);
        rtl::WriteFileAtomic(dir.Path + file, std::string_view(text));
    }
};

struct Refusal {
    const char* What;
    std::function<void(Chain&)> Spoil;
    const char* Reason;
    const char* File;   // the error line giving the reason names it
};

const Refusal kRefusals[] = {
    {"missing", [](Chain& c) { std::filesystem::remove(c.dir.Path + "g.xml"); }, "not found", "g.xml"},
    {"cut off",
     [](Chain& c) {
         const std::string text = rtl::ReadFileBytes(c.dir.Path + "g.xml");
         rtl::WriteFileAtomic(c.dir.Path + "g.xml", std::string_view(text).substr(0, text.size() / 2));
     },
     "Invalid file format", "g.xml"},
    {"bad reference", [](Chain& c) { c.Replace("g.xml", "\"gm\"", "\"&zz;\""); }, kBadReferenceMessage, "g.xml"},
    {"not a template",
     [](Chain& c) {
         rtl::WriteFileAtomic(c.dir.Path + "g.xml",
                              std::string_view("<?xml version=\"1.0\"?><variables><item Name=\"A\"/></variables>"));
     },
     "Not a report template", "g.xml"},
    {"leading back", [](Chain& c) { c.Replace("g.xml", "<TqlrReport", "<TqlrReport ParentReport=\"sub/h/h.xml\""); },
     "Circular inheritance", nullptr},
};

TEST(RefusedParentChain, AnHeirWhoseChainIsRefusedFurtherUpIsNotRead)
{
    for (const Refusal& refusal : kRefusals) {
        SCOPED_TRACE(refusal.What);
        Chain chain;
        refusal.Spoil(chain);
        TqlrReport r(nullptr);
        BuildOwn(r);
        r.Variables()->SetVariable("Keep", rtl::Variant(std::string("'k'")));
        TqlrComponent* memo = r.FindObject("Memo1");
        const std::vector<TqlrComponent*> held = r.AllObjects();
        const std::string before = StateOf(r);

        r.LoadFromFile(chain.heir);
        EXPECT_EQ(StateOf(r), before) << r.Errors()->Text();
        EXPECT_EQ(r.AllObjects(), held);
        EXPECT_EQ(memo->Report(), &r);
        EXPECT_EQ(r.FileName(), "");
        EXPECT_TRUE(Says(r, refusal.File, refusal.Reason)) << r.Errors()->Text();
        // Only the lines on the chain and the refusal: what the discarded
        // read said of its objects (renamed ones among them) is not said.
        for (int i = 0; i < r.Errors()->Count(); ++i) {
            const std::string& line = r.Errors()->Strings(i);
            EXPECT_TRUE(line.starts_with("Parent report not ") || line.starts_with("Circular inheritance: ") ||
                        line.starts_with("The report was not loaded: "))
                << line;
        }
        // Nothing of the refused read is left to refuse a save.
        EXPECT_NO_THROW(r.SaveToFile(chain.dir.Path + "after.xml"));
    }
}

// The refusal names the first template of the chain not read as it was
// looked for: a file by its full name, a name a handler was given as given.
TEST(RefusedParentChain, TheRefusalNamesTheMissingTemplateAsItWasLookedFor)
{
    TempFolder dir;
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n";
    rtl::WriteFileAtomic(dir.Path + "p1.xml",
                         std::string_view(head + R"(<TqlrReport ParentReport="p2.xml"><TqlrReportPage Name="P1"/>)"
                                                 "</TqlrReport>\n"));
    rtl::WriteFileAtomic(dir.Path + "heir.xml",
                         std::string_view(head + R"(<TqlrReport ParentReport="p1.xml"><inherited Name="P1"/>)"
                                                 R"(<TqlrReportPage Name="H"/></TqlrReport>)" + "\n"));
    for (const bool handler : {false, true}) {
        SCOPED_TRACE(handler ? "through OnLoadTemplate" : "as files");
        TqlrReport r(nullptr);
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        if (handler)
            r.OnLoadTemplate = [&dir](TqlrReport* report, const std::string& name) {
                if (rtl::FileExists(dir.Path + name)) report->LoadFromFile(dir.Path + name, false);
            };
        r.LoadFromFile(dir.Path + "heir.xml");
        const std::string missing = handler ? "p2.xml" : dir.Path + "p2.xml";
        EXPECT_TRUE(Says(r, nullptr,
                         "The report was not loaded: its parent report chain could not be read up to \"" + missing +
                             "\""))
            << r.Errors()->Text();
        EXPECT_EQ(r.FindObject("H"), nullptr);
    }
}

// A report inheriting a sound parent keeps it, with every inherited mark,
// when it is given a parent that cannot be read; its next save is still
// an heir's that reads back whole.
TEST(RefusedParentChain, AParentThatCannotBeReadIsRefusedWhereSet)
{
    for (const Refusal& refusal : kRefusals) {
        for (const bool direct : {true, false}) {
            SCOPED_TRACE(std::string(refusal.What) + (direct ? ", the parent itself" : ", further up"));
            Chain chain;
            const std::string good = chain.dir.Path + "good.xml";
            std::filesystem::copy_file(chain.dir.Path + "g.xml", good);
            refusal.Spoil(chain);
            TqlrReport r(nullptr);
            r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            r.SetParentReport(good);
            AddMemo(r.FindObject("B"), "Own", "own");
            TqlrReport* ancestor = r.ParentReportObject();
            ASSERT_NE(ancestor, nullptr);
            const std::string before = StateOf(r);

            r.SetParentReport(chain.dir.Path + (direct ? "g.xml" : "sub/p.xml"));
            EXPECT_EQ(StateOf(r), before) << r.Errors()->Text();
            EXPECT_EQ(r.ParentReportObject(), ancestor);
            EXPECT_TRUE(Says(r, refusal.File, refusal.Reason)) << r.Errors()->Text();

            r.SaveToFile(chain.dir.Path + "again.xml");
            TqlrReport back(nullptr);
            back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            back.LoadFromFile(chain.dir.Path + "again.xml");
            EXPECT_EQ(StateOf(back), before) << back.Errors()->Text();
        }
    }
}

} // namespace refused_parent_chain
