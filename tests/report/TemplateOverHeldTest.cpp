// A template read into a report gives the tree the file holds, whatever
// objects the report held before: objects taken off the tree (still the
// report's), moved, renamed or of another class.  Read as a template file,
// as the reload that follows a run, and as form data; each compared with
// the same text read into a new report.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrClassDataSets.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrXMLSerializer.h"

namespace template_over_held {

using namespace qlr;

TqlrMemoView* Memo(TqlrComponent* parent, const std::string& name, const std::string& text, long double left)
{
    auto* m = new TqlrMemoView(parent);
    m->SetName(name);
    m->SetText(text);
    m->SetBounds(left, 0, 90, 20);
    return m;
}

// Page1: MasterData1 (Memo1, Memo2) over a data set of 60 rows, and a page
// footer Foot (FM).
void Build(TqlrReport& r, TqlrDataSet* data)
{
    r.SetName("Report1");
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(&r);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 40, 500, 20);
    band->SetDataSet(data);
    Memo(band, "Memo1", "[Line]", 0);
    Memo(band, "Memo2", "two", 100);
    auto* foot = new TqlrPageFooter(page);
    foot->SetName("Foot");
    foot->SetBounds(0, 900, 500, 20);
    Memo(foot, "FM", "[Page#]", 0);
}

// Each object in tree order: class, name, parent and every value the
// template writes.
std::string Tree(TqlrReport& r)
{
    TqlrXMLSerializer s(nullptr);
    s.SetOwner(&r);
    std::string out;
    for (TqlrComponent* c : r.AllObjects())
        out += c->ClassName() + " " + c->Name() + "@" + (c->Parent() ? c->Parent()->Name() : "-") + s.ObjToXML(c) +
               "\n";
    return out;
}

TqlrComponent* Find(TqlrReport& r, const char* name) { return r.FindObject(name); }

// What the report holds before the read, made from the template's own
// objects; each leaves an object of a name the file uses somewhere the
// file does not put it, and with values of its own.
struct Held {
    const char* What;
    std::function<void(TqlrReport&)> Make;
    bool DuringRun;  // also done by a handler while the report prepares
};

void Own(TqlrComponent* c)
{
    auto* m = dynamic_cast<TqlrMemoView*>(c);
    if (!m) return;
    m->SetText("mine");
    m->SetColor(gui::clRed);
}

const Held kHeld[] = {
    {"the template itself", [](TqlrReport&) {}, true},
    {"Memo1 taken off its band", [](TqlrReport& r) {
         Own(Find(r, "Memo1"));
         Find(r, "Memo1")->SetParent(nullptr);
     }, true},
    {"MasterData1 taken off its page", [](TqlrReport& r) {
         Own(Find(r, "Memo1"));
         Find(r, "MasterData1")->SetParent(nullptr);
     }, true},
    {"Page1 taken off the report", [](TqlrReport& r) { Find(r, "Page1")->SetParent(nullptr); }, false},
    {"Memo1 moved to the footer", [](TqlrReport& r) {
         Own(Find(r, "Memo1"));
         Find(r, "Memo1")->SetParent(Find(r, "Foot"));
     }, true},
    {"Memo1 renamed", [](TqlrReport& r) { Find(r, "Memo1")->SetName("Renamed"); }, true},
    {"a picture called Memo1 off the tree", [](TqlrReport& r) {
         Find(r, "Memo1")->SetName("Renamed");
         auto* p = new TqlrPictureView(Find(r, "Foot"));
         p->SetName("Memo1");
         p->SetParent(nullptr);
     }, true},
    {"a picture called Memo1 on the tree", [](TqlrReport& r) {
         delete Find(r, "Memo1");
         (new TqlrPictureView(Find(r, "Foot")))->SetName("Memo1");
     }, true},
    {"Memo1 off the tree holding a memo called MasterData1", [](TqlrReport& r) {
         Find(r, "MasterData1")->SetName("Band");
         auto* m = Find(r, "Memo1");
         m->SetParent(nullptr);
         (new TqlrMemoView(m))->SetName("MasterData1");
     }, true},
};

class TemplateOverHeld : public ::testing::Test {
protected:
    TqlrUserDataSet Data{nullptr};
    TqlrReport Source{nullptr};
    rtl::TMemoryStream File, Form;
    std::string Want, WantForm;

    void SetUp() override
    {
        Data.SetName("Data");
        Data.SetRangeEnd(TqlrRangeEnd::reCount);
        Data.SetRangeEndCount(60);
        Build(Source, &Data);
        Source.DataSets()->Add(&Data);
        Source.SaveToStream(File);
        rtl::WriteComponentToStream(Form, &Source);
        TqlrReport fresh(nullptr), freshForm(nullptr);
        Want = Load(fresh);
        WantForm = ReadForm(freshForm);
        ASSERT_NE(Want.find("TqlrMemoView Memo1@MasterData1"), std::string::npos) << Want;
    }

    std::string Load(TqlrReport& r)
    {
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        File.SetPosition(0);
        r.LoadFromStream(File);
        EXPECT_EQ(r.Errors()->Text(), "");
        return Tree(r);
    }

    std::string ReadForm(TqlrReport& r)
    {
        Form.SetPosition(0);
        rtl::ReadComponentFromStream(Form, &r);
        EXPECT_EQ(r.Errors()->Text(), "");
        return Tree(r);
    }

    // A report holding the template, then what the row makes of it.
    void Hold(TqlrReport& r, const Held& held)
    {
        Load(r);
        held.Make(r);
    }
};

TEST_F(TemplateOverHeld, ATemplateFileReadsAsIntoANewReport)
{
    for (const Held& held : kHeld) {
        SCOPED_TRACE(held.What);
        TqlrReport r(nullptr);
        Hold(r, held);
        EXPECT_EQ(Load(r), Want);
    }
}

TEST_F(TemplateOverHeld, FormDataReadsAsIntoANewReport)
{
    for (const Held& held : kHeld) {
        SCOPED_TRACE(held.What);
        TqlrReport r(nullptr);
        Hold(r, held);
        EXPECT_EQ(ReadForm(r), WantForm);
    }
}

// A handler that changes the tree while the report prepares: the template
// read back after the run is the one before it, and the next run prints
// the same pages.
TEST_F(TemplateOverHeld, TheReloadAfterARunGivesTheTemplateBack)
{
    TqlrReport plain(nullptr);
    Load(plain);
    ASSERT_TRUE(plain.PrepareReport());
    const int pages = plain.PreviewPages()->GetCount();
    ASSERT_GT(pages, 1);
    for (const Held& held : kHeld) {
        if (!held.DuringRun) continue;
        SCOPED_TRACE(held.What);
        TqlrReport r(nullptr);
        Load(r);
        int calls = 0;
        r.OnBeforePrint = [&](TqlrReportComponent*) {
            if (++calls == 5) held.Make(r);
        };
        r.PrepareReport();
        EXPECT_GE(calls, 5);
        r.OnBeforePrint = nullptr;
        EXPECT_EQ(Tree(r), Want);
        EXPECT_TRUE(r.PrepareReport());
        EXPECT_EQ(r.PreviewPages()->GetCount(), pages);
    }
}

// A name the file cannot give its object, one of an object in another
// report's tree (which stays there), leaves its element out with a
// message; the rest reads.  A text naming an object twice (inside itself,
// or for an object of another class) is refused whole.
TEST_F(TemplateOverHeld, NamesTakenElsewhereLeaveTheirElementOutWithAMessage)
{
    TqlrReport other(nullptr);
    Load(other);
    TqlrReport r(nullptr);
    auto* lent = Memo(&r, "Memo1", "lent", 0);
    delete Find(other, "Memo1");   // a name the other report holds is refused there
    lent->SetParent(Find(other, "Foot"));
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    File.SetPosition(0);
    r.LoadFromStream(File);
    EXPECT_NE(r.Errors()->IndexOf(std::string("Memo1: ") + kNameOutsideMessage), -1) << r.Errors()->Text();
    EXPECT_EQ(lent->Parent(), Find(other, "Foot"));
    EXPECT_EQ(lent->Text(), "lent");
    EXPECT_NE(Find(r, "Memo2"), nullptr);

    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TqlrReport><TqlrReportPage Name=\"Page1\">"
        "<TqlrMasterData Name=\"B\"><TqlrMemoView Name=\"M\" Text=\"a\"><TqlrMemoView Name=\"M\" Text=\"b\"/>"
        "</TqlrMemoView><TqlrPictureView Name=\"M\"/><TqlrMemoView Name=\"N\"/></TqlrMasterData>"
        "</TqlrReportPage></TqlrReport>";
    rtl::TMemoryStream odd;
    odd.WriteString(text);
    odd.SetPosition(0);
    TqlrReport fresh(nullptr);
    fresh.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    fresh.LoadFromStream(odd);
    EXPECT_NE(fresh.Errors()->IndexOf(NameHeldTwiceMessage("M")), -1) << fresh.Errors()->Text();
    EXPECT_EQ(fresh.FindObject("B"), nullptr);
}

} // namespace template_over_held
