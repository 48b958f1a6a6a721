// Names an heir and its parent template come to share after they were
// edited apart, and the report's own objects a template's objects of the
// same name replace: nothing of the heir's or the report's is lost.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrClassDataSets.h"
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

// The three ways an heir is read: its template file, the same text from a
// stream (the parent named by its full name), and its form data.
struct Reader {
    const char* What;
    bool Form;
    std::function<void(TqlrReport&, const std::string& file, const std::string& form)> Read;
};

const std::vector<Reader>& Readers()
{
    static const std::vector<Reader> readers = {
        {"template file", false, [](TqlrReport& r, const std::string& file, const std::string&) {
             EXPECT_TRUE(r.LoadFromFile(file));
         }},
        {"stream", false, [](TqlrReport& r, const std::string& file, const std::string&) {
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
    return readers;
}

// The heir saved to file and written as form data (returned).
std::string SaveHeir(TqlrReport& heir, const std::string& file)
{
    heir.SaveToFile(file);
    rtl::TMemoryStream ms;
    rtl::WriteComponentToStream(ms, &heir);
    return std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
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

// The heir added Memo5 (holding Inner5) and then Memo2; the parent took
// Memo5 later, for an object of another class or of the same class.  The
// new name is none the file holds: Memo2 is the heir's next memo.
TEST(HeirNamesTaken, TheHeirsOwnObjectIsRenamedWithAMessageAndSavedSo)
{
    for (bool asMemo : {false, true}) {
        SCOPED_TRACE(asMemo ? "parent's Memo5 a memo" : "parent's Memo5 a picture");
        TempFolder dir;
        const std::string heirFile = dir.Path + "heir.xml";
        WriteParent(dir.Path + "parent.xml");
        std::string form;
        {
            TqlrReport heir(nullptr);
            heir.SetParentReport(dir.Path + "parent.xml");
            TqlrMemoView* own = AddMemo(heir.FindObject("B1"), "Memo5", "heir own");
            AddMemo(own, "Inner5", "inside");
            AddMemo(heir.FindObject("B1"), "Memo2", "heir's Memo2");
            form = SaveHeir(heir, heirFile);
        }
        ParentTakesMemo5(dir.Path + "parent.xml", asMemo);

        for (const Reader& reader : Readers()) {
            SCOPED_TRACE(reader.What);
            TqlrReport heir(nullptr);
            heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            reader.Read(heir, heirFile, form);
            const TqlrMemoView* own = MemoWithText(heir, "heir own");
            ASSERT_NE(own, nullptr) << heir.Errors()->Text();
            const std::string newName = own->Name();
            EXPECT_NE(newName, "Memo5");
            EXPECT_EQ(TextOf(heir, "Memo2"), "heir's Memo2");
            ASSERT_EQ(heir.Errors()->Count(), 1) << heir.Errors()->Text();
            // The message names the old name and the new.
            const std::string message = heir.Errors()->Strings(0);
            EXPECT_EQ(message.rfind("Memo5: ", 0), 0u) << message;
            EXPECT_EQ(message.substr(message.size() - newName.size() - 1), " " + newName) << message;
            ExpectBothKept(heir, asMemo, newName);

            // Saved over its file, the heir reads back whole and without words.
            heir.SaveToFile(dir.Path + "saved.xml");
            TqlrReport back(nullptr);
            back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            ASSERT_TRUE(back.LoadFromFile(dir.Path + "saved.xml"));
            EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
            ExpectBothKept(back, asMemo, newName);
            EXPECT_EQ(TextOf(back, "Memo2"), "heir's Memo2");
        }
    }
}

namespace {

TqlrUserDataSet* AddListedDataSet(TqlrReport& r, const std::string& name, const std::string& fields)
{
    r.CheckDataPage();
    auto* ds = new TqlrUserDataSet(r.FindObject("Data"));
    ds->SetName(name);
    ds->SetUserName(name);
    ds->Fields()->SetCommaText(fields);
    r.DataSets()->Add(ds);
    return ds;
}

} // namespace

// What the heir's file links to its own object (an inherited band's child
// band, its own band's data set, the data-set list) stays linked to it once
// the parent takes the name and the heir's object is renamed.
TEST(HeirNamesTaken, LinksToTheRenamedObjectFollowIt)
{
    struct Case {
        const char* What;
        std::function<void(TqlrReport& heir)> HeirAdds;
        std::function<void(TqlrReport& parent)> ParentTakes;
        std::function<void(TqlrReport& heir)> Check;
        bool Form;   // the form data keeps the link too (its data-set list does not yet)
    } cases[] = {
        {"an inherited band's child band",
         [](TqlrReport& heir) {
             auto* child = new TqlrChild(heir.FindObject("Page1"));
             child->SetName("Child1");
             AddMemo(child, "HeirMemo", "heir's child");
             dynamic_cast<TqlrBand*>(heir.FindObject("B1"))->SetChild(child);
         },
         [](TqlrReport& parent) { (new TqlrChild(parent.FindObject("Page1")))->SetName("Child1"); },
         [](TqlrReport& heir) {
             auto* b1 = dynamic_cast<TqlrBand*>(heir.FindObject("B1"));
             ASSERT_NE(b1, nullptr);
             ASSERT_NE(b1->Child(), nullptr);
             EXPECT_EQ(b1->Child(), heir.FindObject("HeirMemo")->Parent());
             EXPECT_NE(b1->Child()->Name(), "Child1");
         },
         true},
        {"an own band's listed data set",
         [](TqlrReport& heir) {
             TqlrUserDataSet* ds = AddListedDataSet(heir, "UD2", "heirfield");
             auto* band = new TqlrMasterData(heir.FindObject("Page1"));
             band->SetName("HB");
             band->SetDataSet(ds);
         },
         [](TqlrReport& parent) { AddListedDataSet(parent, "UD2", "parentfield"); },
         [](TqlrReport& heir) {
             auto* band = dynamic_cast<TqlrDataBand*>(heir.FindObject("HB"));
             ASSERT_NE(band, nullptr);
             auto* ds = dynamic_cast<TqlrUserDataSet*>(band->DataSet());
             ASSERT_NE(ds, nullptr);
             EXPECT_EQ(ds->Fields()->CommaText(), "heirfield");
             EXPECT_FALSE(ds->IsAncestor());
             ASSERT_NE(heir.DataSets()->Find(ds), nullptr);
             EXPECT_EQ(heir.DataSets()->Find(ds)->DataSetName(), ds->UserName());
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        TempFolder dir;
        const std::string parentFile = dir.Path + "parent.xml", heirFile = dir.Path + "heir.xml";
        WriteParent(parentFile);
        std::string form;
        {
            TqlrReport heir(nullptr);
            heir.SetParentReport(parentFile);
            k.HeirAdds(heir);
            form = SaveHeir(heir, heirFile);
        }
        {
            TqlrReport parent(nullptr);
            ASSERT_TRUE(parent.LoadFromFile(parentFile));
            k.ParentTakes(parent);
            parent.SaveToFile(parentFile);
        }
        for (const Reader& reader : Readers()) {
            if (reader.Form && !k.Form) continue;
            SCOPED_TRACE(reader.What);
            TqlrReport heir(nullptr);
            heir.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            reader.Read(heir, heirFile, form);
            EXPECT_EQ(heir.Errors()->Count(), 1) << heir.Errors()->Text();
            k.Check(heir);
            // Saved, the links read back as they are.
            heir.SaveToFile(dir.Path + "saved.xml");
            TqlrReport back(nullptr);
            back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            ASSERT_TRUE(back.LoadFromFile(dir.Path + "saved.xml"));
            EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
            k.Check(back);
        }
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
// was dropped and where each was put, whichever reader read it.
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
         {"MemoH: The inherited object B2 it stood in is gone from the parent template; kept under Page1", InheritedGoneMessage("Memo2")}},
        {"memo the heir changed", "Memo2", "B2", "Page2", {InheritedGoneMessage("Memo2")}},
        {"page holding the heir's band", "Page2", "B2", "Page1", {"BandH: The inherited object Page2 it stood in is gone from the parent template; kept under Page1"}},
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
            form = SaveHeir(heir, heirFile);
        }
        ParentDeletes(parentFile, k.Deleted);
        for (const Reader& reader : Readers()) {
            SCOPED_TRACE(reader.What);
            TqlrReport r(nullptr);
            r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            reader.Read(r, heirFile, form);
            ASSERT_NE(r.FindObject("MemoH"), nullptr) << r.Errors()->Text();
            ASSERT_NE(r.FindObject("BandH"), nullptr) << r.Errors()->Text();
            EXPECT_EQ(TextOf(r, "MemoH"), "heir own");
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
