// What an heir's load says of objects of no name and of a parent chain it
// could not read: every message names an object by its label, whichever
// reader read the heir, and a refused load keeps why the chain was not read.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "TemplateFixture.h"

namespace heir_messages {

using namespace qlr;
using namespace templatefixture;

TqlrComponent* NamelessChild(TqlrComponent* holder)
{
    for (TqlrComponent* c : holder->Objects())
        if (c->Name().empty()) return c;
    return nullptr;
}

void WriteParent(const std::string& file, bool withMemo)
{
    TqlrReport parent(nullptr);
    auto* page = new TqlrReportPage(&parent);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    if (withMemo) AddMemo(band, "", "inherited");
    parent.SaveToFile(file);
}

std::string FormData(TqlrReport& report)
{
    rtl::TMemoryStream ms;
    rtl::WriteComponentToStream(ms, &report);
    return std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
}

// The heir adds its own memo of no name into an inherited memo of no name
// that stands in an inherited band of no name; the parent then deletes the
// memo.  Both readers keep the own memo in the band, and name all three.
TEST(HeirMessages, AnOwnObjectOfNoNameIsKeptUnderTheSameHolderByEveryReader)
{
    TempFolder dir;
    const std::string parentFile = dir.Path + "parent.xml", heirFile = dir.Path + "heir.xml";
    WriteParent(parentFile, true);
    std::string form;
    {
        TqlrReport heir(nullptr);
        heir.SetParentReport(parentFile);
        heir.SetStoreInDFM(true);
        TqlrComponent* memo = NamelessChild(NamelessChild(heir.FindObject("Page1")));
        ASSERT_NE(memo, nullptr);
        dynamic_cast<TqlrMemoView*>(memo)->SetText("changed");
        AddMemo(memo, "", "own");
        heir.SaveToFile(heirFile);
        form = FormData(heir);
    }
    WriteParent(parentFile, false);
    const std::string expected =
        "TqlrMemoView of no name at Page1#0#0: The parent template no longer holds this inherited object; the heir's "
        "changes to it are dropped\n"
        "TqlrMemoView of no name in TqlrMasterData of no name at Page1#0: The inherited object TqlrMemoView of no "
        "name at Page1#0#0 it stood in is gone from the parent template; kept under TqlrMasterData of no name at "
        "Page1#0\n";
    for (const bool fromForm : {false, true}) {
        SCOPED_TRACE(fromForm ? "form data" : "template file");
        TqlrReport r(nullptr);
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        if (fromForm) {
            rtl::TStringStream in(form);
            rtl::ReadComponentFromStream(in, &r);
        } else {
            r.LoadFromFile(heirFile);
        }
        EXPECT_EQ(r.Errors()->Text(), expected);
        TqlrMemoView* own = nullptr;
        for (TqlrComponent* c : r.AllObjects())
            if (auto* m = dynamic_cast<TqlrMemoView*>(c); m && m->Text() == "own") own = m;
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->Parent()->AncestorPlace(), "Page1#0");
    }
}

// Form data finds an inherited object of no name the parent still holds by
// its place: it keeps the heir's change, and the heir's own object in it.
TEST(HeirMessages, FormDataKeepsWhatTheHeirChangedInAnObjectOfNoName)
{
    TempFolder dir;
    const std::string parentFile = dir.Path + "parent.xml";
    WriteParent(parentFile, true);
    TqlrReport heir(nullptr);
    heir.SetParentReport(parentFile);
    heir.SetStoreInDFM(true);
    TqlrComponent* band = NamelessChild(heir.FindObject("Page1"));
    dynamic_cast<TqlrMemoView*>(NamelessChild(band))->SetText("changed");
    AddMemo(band, "", "own");
    const std::string form = FormData(heir);

    TqlrReport r(nullptr);
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    rtl::TStringStream in(form);
    rtl::ReadComponentFromStream(in, &r);
    EXPECT_EQ(r.Errors()->Text(), "");
    TqlrComponent* readBand = NamelessChild(r.FindObject("Page1"));
    ASSERT_NE(readBand, nullptr);
    ASSERT_EQ(readBand->Objects().size(), 2u);
    EXPECT_EQ(dynamic_cast<TqlrMemoView*>(readBand->Objects()[0])->Text(), "changed");
    EXPECT_EQ(dynamic_cast<TqlrMemoView*>(readBand->Objects()[1])->Text(), "own");
}

// A load handler that raises for a template further up the chain: the
// refused load keeps the handler's reason, as it does for the direct parent.
TEST(HeirMessages, ARefusedLoadKeepsWhyAHandlerCouldNotReadTheChain)
{
    TempFolder dir;
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n";
    rtl::WriteFileAtomic(dir.Path + "a.xml", std::string_view(head + R"(<TqlrReport ParentReport="hb">)"
                                                                     R"(<TqlrReportPage Name="X"/></TqlrReport>)"));
    rtl::WriteFileAtomic(dir.Path + "b.xml", std::string_view(head + R"(<TqlrReport ParentReport="hc">)"
                                                                     R"(<TqlrReportPage Name="Y"/></TqlrReport>)"));
    for (const std::string raisesFor : {"hb", "hc"}) {
        SCOPED_TRACE(raisesFor);
        TqlrReport r(nullptr);
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        r.OnLoadTemplate = [&](TqlrReport* report, const std::string& name) {
            if (name == raisesFor) throw rtl::Exception("no template " + name);
            report->LoadFromFile(dir.Path + "b.xml");
        };
        r.LoadFromFile(dir.Path + "a.xml");
        EXPECT_NE(r.Errors()->Text().find("TqlrReport.ParentReport: no template " + raisesFor), std::string::npos)
            << r.Errors()->Text();
    }
}

// A run's errors name a band of no name by its class and holder too.
TEST(HeirMessages, ARunNamesABandOfNoNameByItsLabel)
{
    TqlrReport r(nullptr);
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(&r);
    page->SetName("Page1");
    new TqlrGroupHeader(page);
    r.PrepareReport();
    EXPECT_NE(r.Errors()->Text().find("No data band for the group TqlrGroupHeader of no name in Page1"),
              std::string::npos)
        << r.Errors()->Text();
}

} // namespace heir_messages
