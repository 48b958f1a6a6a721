// An heir's changes to inherited objects of no name survive its file, and
// a parent refused anywhere in its chain leaves the report whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "report/qlrClass.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;

namespace nameless_inherited {

std::string ReadText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::string& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// parent.xml: a page and a band of no name, memos of no name and the
// memo Named under the band.
void WriteNamelessParent(const std::string& file, int memos = 3)
{
    TqlrReport parent(nullptr);
    auto* band = new TqlrMasterData(new TqlrReportPage(&parent));
    for (int i = 0; i < memos; ++i) AddMemo(band, "", "parent " + std::to_string(i));
    AddMemo(band, "Named", "parent named");
    parent.SaveToFile(file);
}

// An heir's file as written before objects of no name were named by their
// place and class: every "#<k>" name written as no name, and no class.
std::string WithoutPlaces(std::string text)
{
    for (std::size_t at; (at = text.find("Name=\"#")) != std::string::npos;)
        text.replace(at, text.find('"', at + 7) + 1 - at, "Name=\"\"");
    for (std::size_t at; (at = text.find(" Class=\"")) != std::string::npos;)
        text.erase(at, text.find('"', at + 8) + 1 - at);
    return text;
}

// The memo texts of the report, in the order of its objects.
std::vector<std::string> MemoTexts(TqlrReport& r)
{
    std::vector<std::string> texts;
    for (TqlrComponent* c : r.AllObjects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c)) texts.push_back(m->Text());
    return texts;
}

// The memos of the report, in the order of its objects.
std::vector<TqlrCustomMemoView*> Memos(TqlrReport& r)
{
    std::vector<TqlrCustomMemoView*> memos;
    for (TqlrComponent* c : r.AllObjects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c)) memos.push_back(m);
    return memos;
}

// The template in file, changed by edit and written back.
template <class Edit>
void EditTemplate(const std::string& file, Edit edit)
{
    TqlrReport r(nullptr);
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    r.LoadFromFile(file, true);
    edit(r);
    r.SaveToFile(file);
}

} // namespace nameless_inherited

using namespace nameless_inherited;

// The heir edits every memo and the band's height; its file, read fresh,
// read into the same report, or written before places were written (no
// name at all), gives every edit back with no error.
TEST(NamelessInherited, HeirsEditsOfObjectsOfNoNameRoundTrip)
{
    TempFolder dir;
    WriteNamelessParent(dir.Path + "parent.xml");
    TqlrReport heir(nullptr);
    heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    heir.SetParentReport(dir.Path + "parent.xml");
    int k = 0;
    for (TqlrComponent* c : heir.AllObjects()) {
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c)) m->SetText("heir " + std::to_string(k++));
        if (auto* b = dynamic_cast<TqlrMasterData*>(c)) b->SetHeight(77);
    }
    const std::vector<std::string> edited = MemoTexts(heir);
    ASSERT_EQ(edited, (std::vector<std::string>{"heir 0", "heir 1", "heir 2", "heir 3"}));
    heir.SaveToFile(dir.Path + "heir.xml");
    WriteText(dir.Path + "old.xml", WithoutPlaces(ReadText(dir.Path + "heir.xml")));

    for (const char* file : {"heir.xml", "old.xml"}) {
        SCOPED_TRACE(file);
        TqlrReport fresh(nullptr);
        fresh.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        fresh.LoadFromFile(dir.Path + file);
        EXPECT_EQ(fresh.Errors()->Count(), 0) << fresh.Errors()->Text();
        EXPECT_EQ(MemoTexts(fresh), edited);
        heir.LoadFromFile(dir.Path + file);
        EXPECT_EQ(heir.Errors()->Count(), 0) << heir.Errors()->Text();
        EXPECT_EQ(MemoTexts(heir), edited);
        for (TqlrComponent* c : fresh.AllObjects())
            if (auto* b = dynamic_cast<TqlrMasterData*>(c)) {
                EXPECT_EQ(b->Height(), 77);
            }
    }
}

// An heir's element of no name its parent no longer has an object for (the
// parent lost a memo of no name since) is not dropped in silence: the error
// list names it, and the heir's other edits are read.
TEST(NamelessInherited, AnElementMatchingNoObjectIsReported)
{
    TempFolder dir;
    WriteNamelessParent(dir.Path + "parent.xml");
    TqlrReport heir(nullptr);
    heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    heir.SetParentReport(dir.Path + "parent.xml");
    int k = 0;
    for (TqlrComponent* c : heir.AllObjects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c)) m->SetText("heir " + std::to_string(k++));
    heir.SaveToFile(dir.Path + "heir.xml");
    WriteText(dir.Path + "old.xml", WithoutPlaces(ReadText(dir.Path + "heir.xml")));
    WriteNamelessParent(dir.Path + "parent.xml", 2);
    for (const char* file : {"heir.xml", "old.xml"}) {
        SCOPED_TRACE(file);
        TqlrReport fresh(nullptr);
        fresh.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        fresh.LoadFromFile(dir.Path + file);
        EXPECT_EQ(fresh.Errors()->Count(), 1) << fresh.Errors()->Text();
        EXPECT_NE(fresh.Errors()->Text().find(" of no name at #0#0#2: The parent template no longer holds"),
                  std::string::npos)
            << fresh.Errors()->Text();
        EXPECT_EQ(MemoTexts(fresh), (std::vector<std::string>{"heir 0", "heir 1", "heir 3"}));
    }
}

// An heir writes its inherited objects of no name as their differences from
// the parent's object at the same place: the parent's later edits reach
// every value the heir left alone, the heir's own edit stays over them, and
// a memo the parent deletes later leaves no stale values on the next one.
TEST(NamelessInherited, HeirFollowsTheParentsLaterEdits)
{
    TempFolder dir;
    const std::string parent = dir.Path + "parent.xml";
    WriteNamelessParent(parent);
    const auto writeHeir = [&](const std::string& file, bool editsMemo1) {
        TqlrReport heir(nullptr);
        heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        heir.SetParentReport(parent);
        if (editsMemo1) Memos(heir)[1]->SetLeft(40);
        heir.SaveToFile(file);
        return ReadText(file);
    };
    const std::string untouched = writeHeir(dir.Path + "untouched.xml", false);
    const std::string edited = writeHeir(dir.Path + "edited.xml", true);
    EXPECT_EQ(untouched.find("parent "), std::string::npos) << untouched;
    EXPECT_EQ(edited.find("parent "), std::string::npos) << edited;
    EXPECT_NE(edited.find("Name=\"#1\" Class=\"TqlrMemoView\" Left=\"40\""), std::string::npos) << edited;
    for (const std::string& text : {untouched, edited})
        EXPECT_EQ(text.find("Width="), std::string::npos) << text;

    EditTemplate(parent, [](TqlrReport& r) {
        int k = 0;
        for (TqlrCustomMemoView* m : Memos(r)) {
            m->SetText("v2 " + std::to_string(k++));
            m->SetLeft(10 * k);
        }
    });
    const struct {
        const char* File;
        std::vector<int> Lefts;
    } heirs[] = {{"untouched.xml", {10, 20, 30, 40}}, {"edited.xml", {10, 40, 30, 40}}};
    for (const auto& h : heirs) {
        SCOPED_TRACE(h.File);
        TqlrReport heir(nullptr);
        heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        heir.LoadFromFile(dir.Path + h.File, true);
        EXPECT_EQ(heir.Errors()->Count(), 0) << heir.Errors()->Text();
        EXPECT_EQ(MemoTexts(heir), (std::vector<std::string>{"v2 0", "v2 1", "v2 2", "v2 3"}));
        std::vector<int> lefts;
        for (TqlrCustomMemoView* m : Memos(heir)) lefts.push_back(static_cast<int>(m->Left()));
        EXPECT_EQ(lefts, h.Lefts);
    }

    EditTemplate(parent, [](TqlrReport& r) { delete Memos(r)[0]; });
    TqlrReport heir(nullptr);
    heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    heir.LoadFromFile(dir.Path + "untouched.xml", true);
    EXPECT_EQ(heir.Errors()->Count(), 0) << heir.Errors()->Text();
    EXPECT_EQ(MemoTexts(heir), (std::vector<std::string>{"v2 1", "v2 2", "v2 3"}));
    EXPECT_EQ(static_cast<int>(Memos(heir)[0]->Left()), 20);
}

// A parent refused at any level of its chain (missing, circular, more than
// 32 templates deep, damaged, cut off) leaves the report as it was, its own
// objects whole and with no parent, whether the refused file is the parent
// itself or further up through a sound middle template.
TEST(NamelessInherited, EveryRefusedParentLeavesTheReportWhole)
{
    TempFolder dir;
    const std::string d = dir.Path;
    WriteNamelessParent(d + "good.xml");
    const std::string good = ReadText(d + "good.xml");
    WriteText(d + "damaged.xml", "<?xml version=\"1.0\"?><TqlrReport><oops");
    WriteText(d + "cut.xml", good.substr(0, good.size() / 2));
    // a.xml and b.xml inherit from each other.
    const auto heirOf = [](const std::string& parent) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TqlrReport ParentReport=\"" + parent + "\"></TqlrReport>";
    };
    WriteText(d + "a.xml", heirOf(d + "b.xml"));
    WriteText(d + "b.xml", heirOf(d + "a.xml"));
    // deep0.xml holds the objects; deep<n> inherits deep<n-1>: deep33 is 34 templates.
    WriteText(d + "deep0.xml", good);
    for (int n = 1; n <= 33; ++n)
        WriteText(d + "deep" + std::to_string(n) + ".xml", heirOf(d + "deep" + std::to_string(n - 1) + ".xml"));
    const struct {
        const char* What;
        std::string Refused;
    } refusals[] = {{"missing", d + "none.xml"}, {"circular", d + "a.xml"}, {"too deep", d + "deep33.xml"},
                    {"damaged", d + "damaged.xml"}, {"cut off", d + "cut.xml"}};
    for (const auto& refusal : refusals) {
        for (const bool middle : {false, true}) {
            SCOPED_TRACE(std::string(refusal.What) + (middle ? " through a middle template" : ""));
            WriteText(d + "middle.xml", heirOf(refusal.Refused));
            TqlrReport r(nullptr);
            BuildOwn(r);
            r.SetParentReport(middle ? d + "middle.xml" : refusal.Refused);
            EXPECT_GT(r.Errors()->Count(), 0);
            EXPECT_EQ(TextOf(r, "Memo1"), "own");
            EXPECT_EQ(TextOf(r, "Memo9"), "mine");
            EXPECT_NE(r.FindObject("MasterData1"), nullptr);
            EXPECT_FALSE(r.ParentChainUnread());
            EXPECT_EQ(r.ParentReport(), "");
        }
    }
}

// Objects of no name are never one another's duplicates: a report inheriting
// from a template that holds one keeps its own object of no name in either
// mode.
TEST(NamelessInherited, AnObjectOfNoNameIsNoDuplicate)
{
    TempFolder dir;
    {
        TqlrReport t(nullptr);
        auto* page = new TqlrReportPage(&t);
        page->SetName("Page1");
        auto* band = new TqlrMasterData(page);
        band->SetName("TemplateBand");
        AddMemo(band, "", "template's nameless");
        t.SaveToFile(dir.Path + "template.xml");
    }
    for (const auto mode : {TqlrInheriteMode::imDelete, TqlrInheriteMode::imRename}) {
        SCOPED_TRACE(mode == TqlrInheriteMode::imDelete ? "delete" : "rename");
        TqlrReport r(nullptr);
        BuildOwn(r);
        AddMemo(r.FindObject("MasterData1"), "", "my nameless");
        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "template.xml", mode));
        std::vector<std::string> texts = MemoTexts(r);
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"mine", "my nameless", "own", "template's nameless"}));
    }
}
