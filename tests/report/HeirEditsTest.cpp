// What an heir does to the objects it inherits (deleting or moving those of
// no name, editing the others, renaming, a refused new parent) reads back
// from its file into a fresh report as the heir left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "report/qlrClass.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;

namespace heir_edits {

TqlrMemoView* Nameless(TqlrComponent* band, const std::string& text, int top)
{
    auto* m = AddMemo(band, "", text);
    m->SetBounds(0, top, 100, 20);
    return m;
}

// P.xml: Band1 holds M1 and n0, n1, n2 of no name; Band2 is empty.
void WriteParent(const std::string& file)
{
    TqlrReport p(nullptr);
    auto* page = new TqlrReportPage(&p);
    page->SetName("Page1");
    auto* band1 = new TqlrMasterData(page);
    band1->SetName("Band1");
    band1->SetBounds(0, 20, 300, 100);
    auto* band2 = new TqlrMasterData(page);
    band2->SetName("Band2");
    band2->SetBounds(0, 200, 300, 100);
    AddMemo(band1, "M1", "m1");
    Nameless(band1, "n0", 0);
    Nameless(band1, "n1", 20);
    Nameless(band1, "n2", 40);
    p.SaveToFile(file);
}

std::string Line(const std::string& name, const std::string& holder, const std::string& text, int top)
{
    return name + "@" + holder + "='" + text + "' top=" + std::to_string(top);
}

// One line per memo: name, holder, text and top, sorted.
std::vector<std::string> Memos(TqlrReport& r)
{
    std::vector<std::string> lines;
    for (TqlrComponent* c : r.AllObjects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c))
            lines.push_back(Line(m->Name(), m->Parent()->Name(), m->Text(), static_cast<int>(m->Top())));
    std::sort(lines.begin(), lines.end());
    return lines;
}

TqlrCustomMemoView* ByText(TqlrReport& r, const std::string& text)
{
    for (TqlrComponent* c : r.AllObjects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c); m && m->Text() == text) return m;
    return nullptr;
}

void Silent(TqlrReport& r) { r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent; }


// The heir's file names each inherited object of no name by its place in the
// parent, so a deleted one shifts no other and a moved one comes back where
// the heir put it, with its edits.  A deleted inherited object comes back
// from the parent as the parent holds it (the file holds differences only).
TEST(HeirEdits, NamelessObjectsReadBackAsTheHeirLeftThem)
{
    const struct {
        const char* What;
        std::function<void(TqlrReport&)> Edit;
        std::vector<std::string> BackFromParent;
    } cases[] = {
        {"delete the first", [](TqlrReport& h) { delete ByText(h, "n0"); }, {Line("", "Band1", "n0", 0)}},
        {"delete the middle one", [](TqlrReport& h) { delete ByText(h, "n1"); }, {Line("", "Band1", "n1", 20)}},
        {"delete the last", [](TqlrReport& h) { delete ByText(h, "n2"); }, {Line("", "Band1", "n2", 40)}},
        {"delete one, edit a later one",
         [](TqlrReport& h) {
             delete ByText(h, "n0");
             ByText(h, "n2")->SetText("edited n2");
         },
         {Line("", "Band1", "n0", 0)}},
        {"move one to another band, edited",
         [](TqlrReport& h) {
             TqlrCustomMemoView* m = ByText(h, "n1");
             m->SetParent(h.FindObject("Band2"));
             m->SetText("moved n1");
         },
         {}},
        {"move the first, edit the last",
         [](TqlrReport& h) {
             ByText(h, "n0")->SetParent(h.FindObject("Band2"));
             ByText(h, "n2")->SetTop(70);
         },
         {}},
        {"move one onto a band of the heir's own",
         [](TqlrReport& h) {
             auto* own = new TqlrMasterData(h.FindObject("Page1"));
             own->SetName("OwnBand");
             ByText(h, "n2")->SetParent(own);
         },
         {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        TempFolder dir;
        WriteParent(dir.Path + "P.xml");
        std::vector<std::string> model;
        {
            TqlrReport heir(nullptr);
            Silent(heir);
            heir.SetParentReport(dir.Path + "P.xml");
            k.Edit(heir);
            model = Memos(heir);
            heir.SaveToFile(dir.Path + "H.xml");
        }
        model.insert(model.end(), k.BackFromParent.begin(), k.BackFromParent.end());
        std::sort(model.begin(), model.end());
        TqlrReport fresh(nullptr);
        Silent(fresh);
        ASSERT_TRUE(fresh.LoadFromFile(dir.Path + "H.xml"));
        EXPECT_EQ(fresh.Errors()->Count(), 0) << fresh.Errors()->Text();
        EXPECT_EQ(Memos(fresh), model) << rtl::ReadFileBytes(dir.Path + "H.xml");
    }
}

// A name the parent gave, or the lack of one, is the heir's key to the
// object: clearing it is refused as any other rename, and so is naming an
// object of no name.
TEST(HeirEdits, AnInheritedObjectCannotBeRenamed)
{
    TempFolder dir;
    WriteParent(dir.Path + "P.xml");
    TqlrReport heir(nullptr);
    Silent(heir);
    heir.SetParentReport(dir.Path + "P.xml");
    const struct {
        TqlrComponent* Object;
        const char* NewName;
    } renames[] = {{heir.FindObject("M1"), ""}, {heir.FindObject("M1"), "Other"}, {ByText(heir, "n0"), "Named"}};
    for (const auto& r : renames) {
        SCOPED_TRACE("'" + r.Object->Name() + "' to '" + r.NewName + "'");
        const std::string before = r.Object->Name();
        EXPECT_THROW(r.Object->SetName(r.NewName), rtl::EComponentError);
        EXPECT_EQ(r.Object->Name(), before);
    }
    heir.SaveToFile(dir.Path + "H.xml");
    TqlrReport fresh(nullptr);
    Silent(fresh);
    ASSERT_TRUE(fresh.LoadFromFile(dir.Path + "H.xml"));
    EXPECT_EQ(fresh.Errors()->Count(), 0) << fresh.Errors()->Text();
    EXPECT_EQ(Memos(fresh), Memos(heir));
}

// A new parent read but refused further up its chain (its own parent
// missing, or a cycle above it) leaves the report as before the call: its
// parent, its objects, and a file that reads back the same.
TEST(HeirEdits, AParentRefusedUpItsChainLeavesTheReportAsItWas)
{
    const auto heirOf = [](const std::string& parent, const std::string& page) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TqlrReport ParentReport=\"" + parent +
               "\"><TqlrReportPage Name=\"" + page + "\"/></TqlrReport>";
    };
    for (const bool cycle : {false, true}) {
        SCOPED_TRACE(cycle ? "a cycle above" : "its parent missing");
        TempFolder dir;
        WriteParent(dir.Path + "Q.xml");
        std::ofstream(dir.Path + "P.xml", std::ios::binary) << heirOf("G.xml", "PPage");
        if (cycle) std::ofstream(dir.Path + "G.xml", std::ios::binary) << heirOf("P.xml", "GPage");
        TqlrReport r(nullptr);
        Silent(r);
        r.SetParentReport(dir.Path + "Q.xml");
        AddMemo(r.FindObject("Band2"), "Held", "held");
        r.SaveToFile(dir.Path + "S.xml");
        ASSERT_TRUE(r.LoadFromFile(dir.Path + "S.xml"));
        const std::vector<std::string> before = Memos(r);
        const std::string parentBefore = r.ParentReport();
        TqlrComponent* held = r.FindObject("Held");

        r.SetParentReport("P.xml");
        EXPECT_GT(r.Errors()->Count(), 0);
        EXPECT_EQ(r.ParentReport(), parentBefore);
        EXPECT_EQ(r.FindObject("Held"), held);
        EXPECT_EQ(r.FindObject("PPage"), nullptr);
        EXPECT_EQ(Memos(r), before);
        r.SaveToFile(dir.Path + "S.xml");

        TqlrReport fresh(nullptr);
        Silent(fresh);
        ASSERT_TRUE(fresh.LoadFromFile(dir.Path + "S.xml"));
        EXPECT_EQ(fresh.ParentReport(), parentBefore);
        EXPECT_EQ(fresh.FindObject("PPage"), nullptr);
        EXPECT_EQ(Memos(fresh), before);
        EXPECT_NO_THROW(fresh.SaveToFile(dir.Path + "S2.xml"));
    }
}

} // namespace heir_edits
