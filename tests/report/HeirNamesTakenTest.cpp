// Names an heir and its parent template come to share after they were
// edited apart, and the report's own objects a template's objects of the
// same name replace: nothing of the heir's or the report's is lost.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrXMLSerializer.h"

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

namespace {

// Page1 > B1 > Memo1; Page1 > B2 > Memo2; Page2 > B3.
void WriteTwoPageParent(const std::string& file)
{
    TqlrReport p(nullptr);
    auto* page = new TqlrReportPage(&p);
    page->SetName("Page1");
    for (const char* name : {"B1", "B2"}) {
        auto* band = new TqlrMasterData(page);
        band->SetName(name);
        AddMemo(band, name == std::string("B1") ? "Memo1" : "Memo2", "parent");
    }
    auto* page2 = new TqlrReportPage(&p);
    page2->SetName("Page2");
    (new TqlrMasterData(page2))->SetName("B3");
    p.SaveToFile(file);
}

void ParentDeletes(const std::string& file, const std::string& name)
{
    TqlrReport p(nullptr);
    ASSERT_TRUE(p.LoadFromFile(file));
    delete p.FindObject(name);
    p.SaveToFile(file);
}

} // namespace

// The parent deletes an inherited object the heir added its own objects
// under, or changed: the heir's own objects are kept under the nearest
// object still there (a page's, on the first page), and the load says what
// was dropped and where each was put.  Form data names no inherited object:
// what it holds is read back as the heir's own.
TEST(HeirNamesTaken, ObjectsUnderAnInheritedObjectTheParentDeletedAreKept)
{
    struct Case {
        const char* What;
        const char* Deleted;
        const char* OwnUnder;   // where the file reader puts the heir's memo
        const char* OwnBandUnder;
        std::vector<std::string> Messages;
    } cases[] = {
        {"band holding the heir's memo", "B2", "Page1", "Page2",
         {KeptUnderMessage("MemoH", "B2", "Page1"), InheritedGoneMessage("Memo2")}},
        {"memo the heir changed", "Memo2", "B2", "Page2", {InheritedGoneMessage("Memo2")}},
        {"page holding the heir's band", "Page2", "B2", "Page1", {KeptUnderMessage("BandH", "Page2", "Page1")}},
    };
    struct Reader {
        const char* What;
        bool Form;
        std::function<void(TqlrReport&, const std::string& file, const std::string& form)> Read;
    } readers[] = {
        {"template file", false, [](TqlrReport& r, const std::string& file, const std::string&) {
             EXPECT_TRUE(r.LoadFromFile(file));
         }},
        {"stream", false, [](TqlrReport& r, const std::string& file, const std::string&) {
             // Read from no file, the parent is named by its full name.
             std::string text = rtl::ReadFileBytes(file);
             const std::string relative = "\"parent.xml\"";
             ASSERT_NE(text.find(relative), std::string::npos) << text;
             text.replace(text.find(relative), relative.size(),
                          "\"" + file.substr(0, file.size() - std::strlen("heir.xml")) + "parent.xml\"");
             rtl::TStringStream in(text);
             r.LoadFromStream(in);
         }},
        {"form data", true, [](TqlrReport& r, const std::string&, const std::string& form) {
             rtl::TStringStream in(form);
             rtl::ReadComponentFromStream(in, &r);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        TempFolder dir;
        const std::string parentFile = dir.Path + "parent.xml", heirFile = dir.Path + "heir.xml";
        WriteTwoPageParent(parentFile);
        std::string form;
        {
            TqlrReport heir(nullptr);
            heir.SetParentReport(parentFile);
            AddMemo(heir.FindObject("B2"), "MemoH", "heir own");
            dynamic_cast<TqlrMemoView*>(heir.FindObject("Memo2"))->SetText("heir changed");
            (new TqlrMasterData(heir.FindObject("Page2")))->SetName("BandH");
            heir.SaveToFile(heirFile);
            rtl::TMemoryStream ms;
            rtl::WriteComponentToStream(ms, &heir);
            form.assign(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
        }
        ParentDeletes(parentFile, k.Deleted);
        for (const Reader& reader : readers) {
            SCOPED_TRACE(reader.What);
            TqlrReport r(nullptr);
            r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            reader.Read(r, heirFile, form);
            ASSERT_NE(r.FindObject("MemoH"), nullptr) << r.Errors()->Text();
            ASSERT_NE(r.FindObject("BandH"), nullptr) << r.Errors()->Text();
            EXPECT_EQ(TextOf(r, "MemoH"), "heir own");
            if (reader.Form) continue;
            EXPECT_EQ(r.FindObject("MemoH")->Parent()->Name(), k.OwnUnder);
            EXPECT_EQ(r.FindObject("BandH")->Parent()->Name(), k.OwnBandUnder);
            EXPECT_EQ(r.FindObject(k.Deleted), nullptr);
            for (const std::string& message : k.Messages)
                EXPECT_GE(r.Errors()->IndexOf(message), 0) << r.Errors()->Text();
            EXPECT_EQ(r.Errors()->Count(), static_cast<int>(k.Messages.size())) << r.Errors()->Text();
        }
        // Saved over its file, the heir keeps its own objects.
        TqlrReport heir(nullptr);
        heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        heir.LoadFromFile(heirFile);
        heir.SaveToFile(heirFile);
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(back.LoadFromFile(heirFile));
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        EXPECT_EQ(TextOf(back, "MemoH"), "heir own");
        EXPECT_NE(back.FindObject("BandH"), nullptr);
    }
}
