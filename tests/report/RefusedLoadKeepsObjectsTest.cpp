// A read that is refused leaves the report with the very objects the caller
// held before it: the same addresses, with state no file holds (a handler
// set in code) kept, whatever road refused it.  A read that stands frees
// them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrXMLSerializer.h"
#include "TemplateFixture.h"

namespace refused_load_keeps_objects {

using namespace qlr;
using templatefixture::TempFolder;

// Raw pointers to the objects built before the read, kept so their addresses can be compared after
// it; the report owns them.
struct Held {
    TqlrReportPage* page = nullptr;
    TqlrMemoView* memo = nullptr;
    TqlrPictureView* picture = nullptr;
};

// Page, band, memo and picture are each created with their parent as owner, so the report frees
// them; the picture's OnAddPicture handler is state only code sets.
Held Build(TqlrReport& r)
{
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    Held h;
    h.page = new TqlrReportPage(&r);
    h.page->SetName("Page1");
    auto* band = new TqlrMasterData(h.page);
    band->SetName("Band1");
    h.memo = new TqlrMemoView(band);
    h.memo->SetName("Memo1");
    h.memo->SetText("held text");
    h.picture = new TqlrPictureView(band);
    h.picture->SetName("Picture1");
    h.picture->OnAddPicture = [](TqlrPictureView*) {};
    return h;
}

std::string Repeated(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The files the roads read, in a folder of their own.
struct Files {
    TempFolder dir;
    rtl::TMemoryStream cutForm;
    Files()
    {
        // The XML breaks off inside an element, so reading it fails.
        rtl::WriteFileAtomic(dir.Path + "bad.xml", std::string_view("<TqlrReport><TqlrReportPage Name=\"X\"><oops"));
        // An heir past the object limit only with its parent's objects.
        const std::string memos = Repeated("<TqlrMemoView Width=\"10\" Height=\"10\"/>", kMaxComponents / 2 + 10);
        rtl::WriteFileAtomic(dir.Path + "parent.xml",
                             "<?xml version=\"1.0\"?><TqlrReport><TqlrReportPage Name=\"P\"><TqlrMasterData "
                             "Name=\"PM\">" +
                                 memos + "</TqlrMasterData></TqlrReportPage></TqlrReport>");
        rtl::WriteFileAtomic(dir.Path + "heir.xml",
                             "<?xml version=\"1.0\"?><TqlrReport ParentReport=\"parent.xml\"><TqlrReportPage "
                             "Name=\"H\"><TqlrMasterData Name=\"HM\">" +
                                 memos + "</TqlrMasterData></TqlrReportPage></TqlrReport>");
        // A report with one page, written as component data and then shortened by 8 bytes so
        // reading it fails partway.
        TqlrReport other(nullptr);
        new TqlrReportPage(&other);
        rtl::WriteComponentToStream(cutForm, &other);
        cutForm.SetSize(cutForm.Size() - 8);
    }
};

// An OnLoadTemplate handler that raises for any parent name.
void Raise(TqlrReport*, const std::string&) { throw rtl::Exception("no parent"); }

TEST(RefusedLoadKeepsObjects, EveryRefusedRoadGivesBackTheHeldObjects)
{
    Files files;
    const std::string& dir = files.dir.Path;
    const struct {
        const char* Road;
        std::function<void(TqlrReport&)> Refuse;
    } roads[] = {
        {"damaged template", [&](TqlrReport& r) { r.LoadFromFile(dir + "bad.xml"); }},
        {"heir past the object limit",
         [&](TqlrReport& r) {
             r.LoadFromFile(dir + "heir.xml");
             EXPECT_GE(r.Errors()->IndexOf(kTooManyObjectsMessage), 0) << r.Errors()->Text();
         }},
        {"parent cut off", [&](TqlrReport& r) { r.SetParentReport(dir + "bad.xml"); }},
        {"parent whose handler raises",
         [&](TqlrReport& r) {
             r.OnLoadTemplate = Raise;
             EXPECT_THROW(r.SetParentReport("p"), rtl::Exception);
         }},
        {"template to inherit cut off",
         [&](TqlrReport& r) { EXPECT_FALSE(r.InheritFromTemplate(dir + "bad.xml", TqlrInheriteMode::imDelete)); }},
        {"template to inherit missing",
         [&](TqlrReport& r) { EXPECT_FALSE(r.InheritFromTemplate(dir + "none.xml", TqlrInheriteMode::imDelete)); }},
        {"form data cut off",
         [&](TqlrReport& r) {
             files.cutForm.SetPosition(0);
             EXPECT_THROW(rtl::ReadComponentFromStream(files.cutForm, &r), std::exception);
         }},
    };
    // Each road gets a fresh report and freshly built objects, so a refusal on one road cannot
    // affect the next.
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Road);
        TqlrReport r(nullptr);
        const Held h = Build(r);
        // Each road checks its own form of refusal: raised, returned false, or recorded in the
        // errors.
        road.Refuse(r);
        EXPECT_EQ(r.FindObject("Page1"), h.page);
        EXPECT_EQ(r.FindObject("Memo1"), h.memo);
        EXPECT_EQ(r.FindObject("Picture1"), h.picture);
        EXPECT_EQ(h.memo->Report(), &r);
        EXPECT_EQ(h.memo->Text(), "held text");
        EXPECT_TRUE(static_cast<bool>(h.picture->OnAddPicture)) << "the handler set in code stays";
        // H is the heir's page, so finding nothing shows that none of the refused file's objects
        // stayed behind.
        EXPECT_EQ(r.FindObject("H"), nullptr);
        // Still the report's own: a new object takes the next free name, and
        // the report frees the held ones when it goes.
        auto* memo = new TqlrMemoView(h.memo->Parent());
        memo->CreateUniqueName();
        EXPECT_EQ(memo->Name(), "Memo2");
    }
}

// The same held objects are replaced by a stream that reads without fault: they can no longer be
// found, and the loaded page can.
TEST(RefusedLoadKeepsObjects, ALoadThatStandsFreesTheOldObjects)
{
    TqlrReport source(nullptr);
    source.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    (new TqlrReportPage(&source))->SetName("Other");
    rtl::TMemoryStream ms;
    source.SaveToStream(ms);

    TqlrReport r(nullptr);
    Build(r);
    ms.SetPosition(0);
    r.LoadFromStream(ms);
    EXPECT_EQ(r.FindObject("Memo1"), nullptr);
    EXPECT_EQ(r.FindObject("Page1"), nullptr);
    EXPECT_NE(r.FindObject("Other"), nullptr);
}

} // namespace refused_load_keeps_objects
