// Names an heir and its parent template come to share after they were
// edited apart, and the report's own objects a template's objects of the
// same name replace: nothing of the heir's or the report's is lost.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Files.h"
#include "report/qlrClass.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;

namespace {

// Page1 > B1 (master band) > Memo1 "parent".
void WriteParent(const std::string& file)
{
    TqlrReport p(nullptr);
    auto* page = new TqlrReportPage(&p);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("B1");
    band->SetBounds(0, 10, 500, 80);
    AddMemo(band, "Memo1", "parent");
    p.SaveToFile(file);
}

// The parent template given an object of its own called Memo5.
void ParentTakesMemo5(const std::string& file, bool asMemo)
{
    TqlrReport p(nullptr);
    ASSERT_TRUE(p.LoadFromFile(file));
    TqlrComponent* band = p.FindObject("B1");
    if (asMemo) {
        AddMemo(band, "Memo5", "parent's new");
    } else {
        auto* picture = new TqlrPictureView(band);
        picture->SetName("Memo5");
        picture->SetBounds(0, 40, 20, 20);
    }
    p.SaveToFile(file);
}

// The memo of the report holding text, or null.
TqlrMemoView* MemoWithText(TqlrReport& r, const std::string& text)
{
    for (TqlrComponent* c : r.AllObjects())
        if (auto* m = dynamic_cast<TqlrMemoView*>(c); m && m->Text() == text) return m;
    return nullptr;
}

// The heir's own memo under its new name, Inner5 inside it; the parent's
// Memo5 as the parent made it.
void ExpectBothKept(TqlrReport& heir, bool parentsIsMemo, const std::string& newName)
{
    TqlrMemoView* own = MemoWithText(heir, "heir own");
    ASSERT_NE(own, nullptr) << heir.Errors()->Text();
    EXPECT_EQ(own->Name(), newName);
    EXPECT_FALSE(own->IsAncestor());
    EXPECT_EQ(own->Parent()->Name(), "B1");
    TqlrComponent* inner = heir.FindObject("Inner5");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Parent(), own);
    TqlrComponent* parents = heir.FindObject("Memo5");
    ASSERT_NE(parents, nullptr);
    EXPECT_TRUE(parents->IsAncestor());
    if (parentsIsMemo) {
        EXPECT_EQ(TextOf(heir, "Memo5"), "parent's new");
    } else {
        EXPECT_NE(dynamic_cast<TqlrPictureView*>(parents), nullptr);
    }
}

} // namespace

// The heir added Memo5 (holding Inner5); the parent took the name later,
// for an object of another class or of the same class.
TEST(HeirNamesTaken, TheHeirsOwnObjectIsRenamedWithAMessageAndSavedSo)
{
    for (bool asMemo : {false, true}) {
        SCOPED_TRACE(asMemo ? "parent's Memo5 a memo" : "parent's Memo5 a picture");
        TempFolder dir;
        WriteParent(dir.Path + "parent.xml");
        {
            TqlrReport heir(nullptr);
            heir.SetParentReport(dir.Path + "parent.xml");
            TqlrMemoView* own = AddMemo(heir.FindObject("B1"), "Memo5", "heir own");
            AddMemo(own, "Inner5", "inside");
            heir.SaveToFile(dir.Path + "heir.xml");
        }
        ParentTakesMemo5(dir.Path + "parent.xml", asMemo);

        TqlrReport heir(nullptr);
        heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(heir.LoadFromFile(dir.Path + "heir.xml"));
        const TqlrMemoView* own = MemoWithText(heir, "heir own");
        ASSERT_NE(own, nullptr) << heir.Errors()->Text();
        const std::string newName = own->Name();
        EXPECT_NE(newName, "Memo5");
        ASSERT_EQ(heir.Errors()->Count(), 1) << heir.Errors()->Text();
        // The message names the old name and the new.
        const std::string message = heir.Errors()->Strings(0);
        EXPECT_EQ(message.rfind("Memo5: ", 0), 0u) << message;
        EXPECT_EQ(message.substr(message.size() - newName.size() - 1), " " + newName) << message;
        ExpectBothKept(heir, asMemo, newName);

        // Saved over its file, the heir reads back whole and without words.
        heir.SaveToFile(dir.Path + "heir.xml");
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(back.LoadFromFile(dir.Path + "heir.xml"));
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        ExpectBothKept(back, asMemo, newName);
    }
}

// A template taking over a band of the report's keeps what the report's
// band held of its own: under the template's band of that name.
TEST(HeirNamesTaken, DeletingDuplicatesKeepsTheirOwnChildren)
{
    TempFolder dir;
    {
        TqlrReport t(nullptr);
        auto* page = new TqlrReportPage(&t);
        page->SetName("Page1");
        auto* band = new TqlrMasterData(page);
        band->SetName("B1");
        band->SetBounds(0, 10, 500, 80);
        AddMemo(band, "Memo1", "template1");
        AddMemo(band, "Memo3", "template3");
        t.SaveToFile(dir.Path + "template.xml");
    }
    TqlrReport r(nullptr);
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(&r);
    page->SetName("Page1");
    auto* b1 = new TqlrMasterData(page);
    b1->SetName("B1");
    b1->SetBounds(0, 100, 500, 80);
    TqlrMemoView* m1 = AddMemo(b1, "Memo1", "mine1");
    AddMemo(m1, "Memo2", "mine2 inside");
    AddMemo(b1, "Memo4", "mine4");
    auto* b2 = new TqlrMasterData(page);
    b2->SetName("B2");
    b2->SetBounds(0, 200, 500, 80);
    AddMemo(b2, "Memo3", "mine3");

    ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "template.xml", TqlrInheriteMode::imDelete));
    EXPECT_EQ(TextOf(r, "Memo1"), "template1");
    EXPECT_EQ(TextOf(r, "Memo3"), "template3");
    EXPECT_EQ(TextOf(r, "Memo2"), "mine2 inside");
    EXPECT_EQ(TextOf(r, "Memo4"), "mine4");
    ASSERT_NE(r.FindObject("Memo2"), nullptr);
    EXPECT_EQ(r.FindObject("Memo2")->Parent(), r.FindObject("Memo1"));
    EXPECT_EQ(r.FindObject("Memo4")->Parent(), r.FindObject("B1"));
    EXPECT_FALSE(r.FindObject("Memo4")->IsAncestor());
    EXPECT_NE(r.FindObject("B2"), nullptr);

    r.SaveToFile(dir.Path + "report.xml");
    TqlrReport back(nullptr);
    back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    ASSERT_TRUE(back.LoadFromFile(dir.Path + "report.xml"));
    EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
    EXPECT_EQ(TextOf(back, "Memo2"), "mine2 inside");
    EXPECT_EQ(TextOf(back, "Memo4"), "mine4");
}
