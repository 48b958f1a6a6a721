// Turning a report into an heir (InheritFromTemplate): the report's own
// objects, links, listed data sets and subreports survive the copy onto the
// template; a parent chain that would lead back to the report is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrClassDataSets.h"
#include "report/qlrDMPClass.h"
#include "report/qlrOutputServices.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrVariables.h"
#include "script/qs_iinterpreter.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;

namespace {

TqlrReport& Silent(TqlrReport& r)
{
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    return r;
}

TqlrReportPage* AddPage(TqlrReport& r, const std::string& name)
{
    auto* page = new TqlrReportPage(&r);
    page->SetName(name);
    return page;
}

template <class Band>
Band* AddBand(TqlrComponent* parent, const std::string& name, long double top)
{
    auto* band = new Band(parent);
    band->SetName(name);
    band->SetBounds(0, top, 500, 30);
    return band;
}

// The text of the first memo under obj, or "(none)".
std::string MemoUnder(TqlrComponent* obj)
{
    if (!obj) return "(none)";
    for (TqlrComponent* c : obj->AllObjects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c)) return m->Text();
    return "(none)";
}

void ExpectNamesHeldOnce(TqlrReport& r)
{
    std::set<std::string> names;
    for (TqlrComponent* c : r.AllObjects()) {
        if (c != &r) {
            EXPECT_TRUE(names.insert(rtl::LowerCase(c->Name())).second) << "held twice: " << c->Name();
        }
    }
}

} // namespace

// Renamed duplicates: every link the report made still reaches its own
// object, and a name made for one is never one that another of the
// report's objects holds (which would be renamed in turn).
TEST(InheritFromTemplate, RenamedObjectsKeepTheirLinks)
{
    struct Case {
        std::vector<std::string> templateChildren;
    };
    const Case cases[] = {
        {{"Child5"}},             // Child5 made Child1, which the report's next band holds
        {{"Child5", "Child2"}},
        {{"Child1"}},
        {{"Child1", "Child5"}},   // both clash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateChildren.front() + " +" + std::to_string(c.templateChildren.size() - 1));
        TempFolder dir;
        {
            TqlrReport t(nullptr);
            TqlrReportPage* page = AddPage(t, "Page1");
            long double top = 300;
            for (const std::string& name : c.templateChildren) AddMemo(AddBand<TqlrChild>(page, name, top += 40), "T" + name, "template's " + name);
            t.SaveToFile(dir.Path + "template.xml");
        }
        TqlrReport r(nullptr);
        Silent(r);
        TqlrReportPage* page = AddPage(r, "Page1");
        auto* c5 = AddBand<TqlrChild>(page, "Child5", 100);
        AddMemo(c5, "R5", "report's Child5");
        auto* c1 = AddBand<TqlrChild>(page, "Child1", 150);
        AddMemo(c1, "R1", "report's Child1");
        AddBand<TqlrMasterData>(page, "B2", 10)->SetChild(c5);
        AddBand<TqlrMasterData>(page, "B3", 50)->SetChild(c1);

        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "template.xml", TqlrInheriteMode::imRename));
        auto childOf = [&r](const char* band) { return dynamic_cast<TqlrBand*>(r.FindObject(band))->Child(); };
        EXPECT_EQ(MemoUnder(childOf("B2")), "report's Child5");
        EXPECT_EQ(MemoUnder(childOf("B3")), "report's Child1");
        for (const std::string& name : c.templateChildren) EXPECT_EQ(MemoUnder(r.FindObject(name)), "template's " + name);
        // A name the template does not hold is kept.
        for (const char* own : {"Child1", "Child5"}) {
            if (std::find(c.templateChildren.begin(), c.templateChildren.end(), own) == c.templateChildren.end()) {
                EXPECT_EQ(MemoUnder(r.FindObject(own)), std::string("report's ") + own);
            }
        }
        ExpectNamesHeldOnce(r);
    }
}

// Names made for several clashing objects in turn, each a name the copy
// holds: every try is passed over, none is given twice.
TEST(InheritFromTemplate, MadeNamesPassOverEveryNameOfTheReport)
{
    TempFolder dir;
    {
        TqlrReport t(nullptr);
        AddMemo(AddBand<TqlrReportTitle>(AddPage(t, "Page1"), "TT", 0), "Memo1", "template's");
        t.SaveToFile(dir.Path + "template.xml");
    }
    TqlrReport r(nullptr);
    auto* band = AddBand<TqlrMasterData>(AddPage(Silent(r), "Page1"), "B1", 100);
    for (const char* name : {"Memo1", "Memo2", "Memo3", "Memo4"}) AddMemo(band, name, std::string("report's ") + name);
    ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "template.xml", TqlrInheriteMode::imRename));
    EXPECT_EQ(TextOf(r, "Memo1"), "template's");
    for (const char* name : {"Memo2", "Memo3", "Memo4"}) EXPECT_EQ(TextOf(r, name), std::string("report's ") + name);
    EXPECT_EQ(TextOf(r, "Memo5"), "report's Memo1");
    ExpectNamesHeldOnce(r);
}

namespace {

TqlrUserDataSet* AddListed(TqlrReport& r, const std::string& name, const std::string& field)
{
    auto* ds = new TqlrUserDataSet(r.FindObject("Data"));
    ds->SetName(name);
    ds->SetUserName(name);
    ds->Fields()->SetCommaText(field);
    r.DataSets()->Add(ds);
    return ds;
}

// The listed user names, each with the first field of its data set.
std::vector<std::string> Listed(TqlrReport& r)
{
    std::vector<std::string> listed;
    for (int i = 0; i < r.DataSets()->Count(); ++i) {
        TqlrDataSetItem* item = r.DataSets()->Item(i);
        auto* ds = dynamic_cast<TqlrUserDataSet*>(item->DataSet());
        listed.push_back(item->DataSetName() + "=" + (ds ? ds->Fields()->Strings(0) : std::string("(none)")));
    }
    return listed;
}

// Template: UD (tfield) and TD2 listed, B1 on UD.  Report: UD (rfield),
// and RD (rdfield) when asked, listed, B2 on RD.
void WriteDataTemplate(const std::string& file)
{
    TqlrReport t(nullptr);
    TqlrReportPage* page = AddPage(t, "Page1");
    t.CheckDataPage();
    TqlrUserDataSet* ud = AddListed(t, "UD", "tfield");
    AddListed(t, "TD2", "t2field");
    AddBand<TqlrMasterData>(page, "B1", 10)->SetDataSet(ud);
    t.SaveToFile(file);
}

void BuildDataReport(TqlrReport& r, bool ownSet)
{
    Silent(r);
    TqlrReportPage* page = AddPage(r, "Page1");
    r.CheckDataPage();
    AddListed(r, "UD", "rfield");
    if (ownSet) AddBand<TqlrMasterData>(page, "B2", 100)->SetDataSet(AddListed(r, "RD", "rdfield"));
}

struct ScriptedAnswer : IqlrOutputServices {
    int answer = 0;
    bool InputPassword(std::string&) override { return false; }
    bool LookupPaperSize(int, long double&, long double&) override { return false; }
    TqlrPrinterDefaults CurrentPrinterDefaults() override { return {}; }
    int AskInheritDuplicates() override { return answer; }
};

} // namespace

// The report's own listed data sets stay listed, each item bound to its own
// data set under a user name held once; the template's win their names.
TEST(InheritFromTemplate, TheReportsListedDataSetsStayListed)
{
    struct Case {
        TqlrInheriteMode mode;
        bool ownSet;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {TqlrInheriteMode::imDelete, true, {"UD=tfield", "TD2=t2field", "RD=rdfield"}},
        {TqlrInheriteMode::imRename, true, {"UD=tfield", "TD2=t2field", "UserDataSet1=rfield", "RD=rdfield"}},
        {TqlrInheriteMode::imRename, false, {"UD=tfield", "TD2=t2field", "UserDataSet1=rfield"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + (c.ownSet ? " with RD" : ""));
        TempFolder dir;
        WriteDataTemplate(dir.Path + "template.xml");
        TqlrReport r(nullptr);
        BuildDataReport(r, c.ownSet);
        bool inherited = false;
        EXPECT_NO_THROW(inherited = r.InheritFromTemplate(dir.Path + "template.xml", c.mode));
        EXPECT_TRUE(inherited);
        EXPECT_EQ(Listed(r), c.listed);
        if (c.ownSet) {
            auto* b2 = dynamic_cast<TqlrDataBand*>(r.FindObject("B2"));
            ASSERT_NE(b2, nullptr);
            EXPECT_EQ(r.DataSets()->Find(b2->DataSet()), r.DataSets()->Find("RD"));
        }
        // Saved and read back the same.
        r.SaveToFile(dir.Path + "heir.xml");
        TqlrReport back(nullptr);
        Silent(back).LoadFromFile(dir.Path + "heir.xml");
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        EXPECT_EQ(Listed(back), c.listed);
    }
}

// Cancelled, the report is put back with its list bound as before.
TEST(InheritFromTemplate, ACancelKeepsTheListBound)
{
    TempFolder dir;
    WriteDataTemplate(dir.Path + "template.xml");
    auto* services = new ScriptedAnswer;
    auto previous = RegisterOutputServices(std::unique_ptr<IqlrOutputServices>(services));
    TqlrReport r(nullptr);
    BuildDataReport(r, true);
    const std::vector<std::string> before = Listed(r);
    EXPECT_FALSE(r.InheritFromTemplate(dir.Path + "template.xml"));
    EXPECT_EQ(Listed(r), before);
    RegisterOutputServices(std::move(previous));
}

// A subreport's page comes along as the subreport's, filled from its old
// page: no report page is added, and a run prints what it printed before.
TEST(InheritFromTemplate, ASubreportKeepsItsPage)
{
    struct Case {
        TqlrInheriteMode mode;
        bool templateHasPage2;   // the subreport's page name taken by a report page
    };
    const Case cases[] = {
        {TqlrInheriteMode::imRename, false},
        {TqlrInheriteMode::imDelete, false},
        {TqlrInheriteMode::imRename, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + (c.templateHasPage2 ? " Page2 taken" : ""));
        TempFolder dir;
        {
            TqlrReport t(nullptr);
            AddMemo(AddBand<TqlrReportTitle>(AddPage(t, "Page1"), "TT", 0), "TMemo", "template title");
            if (c.templateHasPage2) AddMemo(AddBand<TqlrReportTitle>(AddPage(t, "Page2"), "TT2", 0), "TMemo2", "template page 2");
            t.SaveToFile(dir.Path + "template.xml");
        }
        TqlrReport r(nullptr);
        Silent(r);
        auto* md = AddBand<TqlrMasterData>(AddPage(r, "Page1"), "MD", 60);
        md->SetRowCount(1);
        auto* sub = new TqlrSubreport(md);
        sub->SetName("Sub1");
        sub->SetBounds(0, 0, 200, 20);
        TqlrReportPage* subPage = AddPage(r, "Page2");
        sub->SetPage(subPage);
        auto* subMD = AddBand<TqlrMasterData>(subPage, "SubMD", 0);
        subMD->SetRowCount(1);
        AddMemo(subMD, "SubMemo", "inside the subreport");

        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "template.xml", c.mode));
        auto pagesOf = [](TqlrReport& rep) {
            int pages = 0;
            for (TqlrComponent* o : rep.Objects()) pages += dynamic_cast<TqlrReportPage*>(o) != nullptr;
            return pages;
        };
        EXPECT_EQ(pagesOf(r), c.templateHasPage2 ? 3 : 2);
        auto* inherited = dynamic_cast<TqlrSubreport*>(r.FindObject("Sub1"));
        ASSERT_NE(inherited, nullptr);
        EXPECT_EQ(MemoUnder(inherited->Page()), "inside the subreport");
        if (c.templateHasPage2) {
            EXPECT_EQ(MemoUnder(r.FindObject("Page2")), "template page 2");
        }
        ASSERT_TRUE(r.PrepareReport());
        EXPECT_EQ(r.PreviewPages()->GetCount(), c.templateHasPage2 ? 2 : 1);
        EXPECT_TRUE(Contains(PreparedTexts(r, 0), "inside the subreport"));

        // Saved and read back, the subreport still shows its own page.
        r.SaveToFile(dir.Path + "heir.xml");
        TqlrReport back(nullptr);
        Silent(back).LoadFromFile(dir.Path + "heir.xml");
        auto* s = dynamic_cast<TqlrSubreport*>(back.FindObject("Sub1"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(MemoUnder(s->Page()), "inside the subreport");
        EXPECT_EQ(pagesOf(back), pagesOf(r));
    }
}

namespace {

// a.xml: a report of its own; b.xml inherits a.xml; c.xml inherits b.xml.
void WriteChain(const std::string& dir)
{
    TqlrReport a(nullptr);
    BuildOwn(a);
    a.SaveToFile(dir + "a.xml");
    for (const char* heir : {"b", "c"}) {
        TqlrReport r(nullptr);
        Silent(r).SetParentReport(dir + (heir[0] == 'b' ? "a.xml" : "b.xml"));
        AddMemo(r.FindObject("MasterData1"), std::string("Own_") + heir, heir);
        r.SaveToFile(dir + heir + ".xml");
    }
}

// Names, inherited marks and texts of the report's objects.
std::string State(TqlrReport& r)
{
    std::string s = r.ParentReport() + "|";
    for (TqlrComponent* c : r.AllObjects()) s += c->Name() + (c->IsAncestor() ? "^" : "") + "=" + TextOf(r, c->Name()) + ";";
    return s;
}

} // namespace

// A parent that is the report's own file, or inherits from it, is refused
// where it is set, in the reader's words: the report stays as it was, and
// saving it over its file keeps every file of the chain readable.
TEST(ParentReportCycle, ASetterLeadingBackIsRefused)
{
    struct Case {
        const char* opened;
        const char* parent;   // relative names are beside the opened file
        bool absolute;
    };
    const Case cases[] = {
        {"a.xml", "a.xml", true},
        {"a.xml", "a.xml", false},
        {"a.xml", "b.xml", true},    // its own heir
        {"a.xml", "c.xml", false},   // its heir's heir
        {"b.xml", "c.xml", true},    // an heir given its own heir
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opened) + " given " + c.parent);
        TempFolder dir;
        WriteChain(dir.Path);
        TqlrReport r(nullptr);
        ASSERT_TRUE(Silent(r).LoadFromFile(dir.Path + c.opened));
        const std::string before = State(r);
        const std::string parent = c.absolute ? dir.Path + c.parent : std::string(c.parent);
        r.SetParentReport(parent);
        EXPECT_GE(r.Errors()->IndexOf("Circular inheritance: " + parent), 0) << r.Errors()->Text();
        EXPECT_EQ(State(r), before);

        EXPECT_NO_THROW(r.SaveToFile(dir.Path + c.opened));
        for (const char* file : {"a.xml", "b.xml", "c.xml"}) {
            TqlrReport back(nullptr);
            Silent(back).LoadFromFile(dir.Path + file);
            EXPECT_EQ(back.Errors()->Count(), 0) << file << ": " << back.Errors()->Text();
            EXPECT_EQ(TextOf(back, "Memo9"), "mine") << file;
        }
    }
}

// A save that would make the chain lead back to the file saved is refused,
// the file kept; InheritFromTemplate refuses a template inheriting from the
// report's own file.
TEST(ParentReportCycle, SavesAndInheritingThatCloseACycleAreRefused)
{
    TempFolder dir;
    WriteChain(dir.Path);
    const std::string a = rtl::ReadFileBytes(dir.Path + "a.xml"), b = rtl::ReadFileBytes(dir.Path + "b.xml");

    TqlrReport fresh(nullptr);
    Silent(fresh).SetParentReport(dir.Path + "b.xml");
    EXPECT_THROW(fresh.SaveToFile(dir.Path + "a.xml"), rtl::Exception);   // b inherits a
    EXPECT_THROW(fresh.SaveToFile(dir.Path + "b.xml"), rtl::Exception);   // b itself
    TqlrReport heir(nullptr);
    Silent(heir).LoadFromFile(dir.Path + "c.xml");
    EXPECT_THROW(heir.SaveToFile(dir.Path + "a.xml"), rtl::Exception);    // c's grandparent
    EXPECT_EQ(rtl::ReadFileBytes(dir.Path + "a.xml"), a);
    EXPECT_EQ(rtl::ReadFileBytes(dir.Path + "b.xml"), b);
    EXPECT_NO_THROW(heir.SaveToFile(dir.Path + "d.xml"));

    TqlrReport own(nullptr);
    Silent(own).LoadFromFile(dir.Path + "a.xml");
    const std::string before = State(own);
    EXPECT_FALSE(own.InheritFromTemplate(dir.Path + "c.xml", TqlrInheriteMode::imRename));
    EXPECT_EQ(State(own), before);
}

namespace {

// One page holding a page header that holds a memo, all named by prefix
// ("A": APage > AB > AM "from A"), saved as file.
void WriteOnePageTemplate(const std::string& file, const std::string& prefix, const std::string& memo)
{
    TqlrReport t(nullptr);
    AddMemo(AddBand<TqlrPageHeader>(AddPage(t, prefix + "Page"), prefix + "B", 0), memo, "from " + prefix);
    t.SaveToFile(file);
}

} // namespace

// An heir made to inherit from another template: what it showed (its old
// parent's objects with its changes, and its own) is its own now, beside
// the new template's objects, and the file saved reads back as it is held.
TEST(InheritFromTemplate, AnHeirGivenAnotherTemplateKeepsWhatItShowed)
{
    struct Case {
        TqlrInheriteMode mode;
        const char* newTemplatesMemo;
        const char* ownMemoAfter;   // the name the heir's own memo holds afterwards
    };
    const Case cases[] = {
        {TqlrInheriteMode::imDefault, "BM", "Own"},
        {TqlrInheriteMode::imRename, "Own", "Memo1"},   // the new template holds the own memo's name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newTemplatesMemo);
        TempFolder dir;
        WriteOnePageTemplate(dir.Path + "a.xml", "A", "AM");
        WriteOnePageTemplate(dir.Path + "b.xml", "B", c.newTemplatesMemo);
        TqlrReport r(nullptr);
        Silent(r).SetParentReport(dir.Path + "a.xml");
        dynamic_cast<TqlrMemoView*>(r.FindObject("AM"))->SetText("changed by the heir");
        AddMemo(r.FindObject("AB"), "Own", "the heir's own");

        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "b.xml", c.mode));
        EXPECT_EQ(r.ParentReport(), dir.Path + "b.xml");
        EXPECT_EQ(TextOf(r, "AM"), "changed by the heir");
        EXPECT_EQ(TextOf(r, c.ownMemoAfter), "the heir's own");
        EXPECT_EQ(TextOf(r, c.newTemplatesMemo), "from B");
        for (const char* own : {"APage", "AB", "AM"}) EXPECT_FALSE(r.FindObject(own)->IsAncestor()) << own;
        EXPECT_TRUE(r.FindObject(c.newTemplatesMemo)->IsAncestor());

        r.SaveToFile(dir.Path + "heir.xml");
        TqlrReport back(nullptr);
        Silent(back).LoadFromFile(dir.Path + "heir.xml");
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        EXPECT_EQ(State(back), State(r));
    }
}

namespace {

std::string FormData(TqlrReport& r)
{
    rtl::TMemoryStream ms;
    rtl::WriteComponentToStream(ms, &r);
    return std::string(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
}

void ReadFormDataText(TqlrReport& r, const std::string& form)
{
    rtl::TStringStream in(form);
    rtl::ReadComponentFromStream(in, &r);
}

// Form data of a report holding Memo1 twice.
std::string FormDataNamingOneMemoTwice()
{
    TqlrReport r(nullptr);
    auto* band = AddBand<TqlrMasterData>(AddPage(r, "Page1"), "B1", 0);
    AddMemo(band, "Memo1", "one");
    AddMemo(band, "MemoX", "two");
    std::string form = FormData(r);
    form.replace(form.find("MemoX"), 5, "Memo1");
    return form;
}

} // namespace

// Every read and every template put back binds the list as a load does:
// a report with a listed data set of its own still runs afterwards.
TEST(InheritFromTemplate, ReadsAndPutBacksBindTheList)
{
    struct Case {
        const char* what;
        void (*act)(TqlrReport& r, const std::string& dir);
    };
    const Case cases[] = {
        {"parent missing", [](TqlrReport& r, const std::string& dir) { r.SetParentReport(dir + "missing.xml"); }},
        {"parent cut off", [](TqlrReport& r, const std::string& dir) { r.SetParentReport(dir + "bad.xml"); }},
        {"template cut off",
         [](TqlrReport& r, const std::string& dir) { EXPECT_FALSE(r.InheritFromTemplate(dir + "bad.xml", TqlrInheriteMode::imDelete)); }},
        {"form data refused",
         [](TqlrReport& r, const std::string&) { EXPECT_THROW(ReadFormDataText(r, FormDataNamingOneMemoTwice()), rtl::Exception); }},
        {"form data read", [](TqlrReport& r, const std::string&) { ReadFormDataText(r, FormData(r)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        rtl::WriteFileAtomic(dir.Path + "bad.xml", std::string_view("<TqlrReport><TqlrReportPage Name=\"X\"><oops"));
        TqlrReport r(nullptr);
        Silent(r).PrintOptions()->ShowDialog = false;
        TqlrReportPage* page = AddPage(r, "Page1");
        r.CheckDataPage();
        TqlrUserDataSet* mine = AddListed(r, "Mine", "f");
        mine->SetRangeEnd(TqlrRangeEnd::reCount);
        mine->SetRangeEndCount(2);
        auto* band = AddBand<TqlrMasterData>(page, "MyBand", 100);
        band->SetDataSet(mine);
        AddMemo(band, "Row", "row");

        c.act(r, dir.Path);
        ASSERT_EQ(r.DataSets()->Count(), 1);
        EXPECT_EQ(r.DataSets()->Item(0)->DataSet(), r.FindObject("Mine"));
        EXPECT_TRUE(r.PrepareReport()) << r.Errors()->Text();
        EXPECT_EQ(PreparedTexts(r, 0), (std::vector<std::string>{"row", "row"}));
    }
}

// A page is shared only with a page of its name: a page and a band of one
// name stay apart in every mode, the report's under a made name, each
// holding what it held.
TEST(InheritFromTemplate, APageIsSharedOnlyWithAPage)
{
    struct Case {
        TqlrInheriteMode mode;
        bool reportsPageNamedLikeABand;   // else the report's band is named like the template's page
    };
    const Case cases[] = {
        {TqlrInheriteMode::imDelete, true},
        {TqlrInheriteMode::imRename, true},
        {TqlrInheriteMode::imDelete, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + (c.reportsPageNamedLikeABand ? " page B1" : " band TPage"));
        TempFolder dir;
        {
            TqlrReport t(nullptr);
            AddMemo(AddBand<TqlrPageHeader>(AddPage(t, "TPage"), "B1", 0), "TM", "template's");
            t.SaveToFile(dir.Path + "template.xml");
        }
        TqlrReport r(nullptr);
        Silent(r).PrintOptions()->ShowDialog = false;
        TqlrReportPage* page = AddPage(r, c.reportsPageNamedLikeABand ? "B1" : "Page1");
        page->SetOrientation(gui::TPrinterOrientation::poLandscape);
        auto* band = AddBand<TqlrPageHeader>(page, c.reportsPageNamedLikeABand ? "MyBand" : "TPage", 100);
        AddMemo(band, "Mine", "report's");

        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "template.xml", c.mode));
        auto* mine = r.FindObject("Mine");
        ASSERT_NE(mine, nullptr);
        auto* myPage = dynamic_cast<TqlrReportPage*>(mine->Parent()->Parent());
        ASSERT_NE(myPage, nullptr);
        EXPECT_FALSE(myPage->IsAncestor());
        EXPECT_EQ(myPage->Orientation(), gui::TPrinterOrientation::poLandscape);
        EXPECT_NE(dynamic_cast<TqlrBand*>(r.FindObject("B1")), nullptr);
        EXPECT_NE(dynamic_cast<TqlrReportPage*>(r.FindObject("TPage")), nullptr);
        ExpectNamesHeldOnce(r);
        ASSERT_TRUE(r.PrepareReport()) << r.Errors()->Text();
        EXPECT_EQ(r.PreviewPages()->GetCount(), 2);

        r.SaveToFile(dir.Path + "heir.xml");
        TqlrReport back(nullptr);
        Silent(back).LoadFromFile(dir.Path + "heir.xml");
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        EXPECT_EQ(State(back), State(r));
    }
}

namespace {

// name=value of each variable, in order; a category heading as its name.
std::vector<std::string> VariablesOf(TqlrReport& r)
{
    std::vector<std::string> vars;
    for (int i = 0; i < r.Variables()->Count(); ++i) {
        const TqlrVariable* v = r.Variables()->GetItem(i);
        vars.push_back(v->Name()[0] == ' ' ? v->Name() : v->Name() + "=" + v->Value().AsString());
    }
    return vars;
}

void SetVariables(TqlrReport& r, const std::vector<std::string>& vars)
{
    for (const std::string& v : vars) {
        const std::size_t eq = v.find('=');
        if (eq == std::string::npos) r.Variables()->SetVariable(v, rtl::Variant::Null());
        else r.Variables()->SetVariable(v.substr(0, eq), rtl::Variant(v.substr(eq + 1)));
    }
}

} // namespace

// The report's variables are merged into the template's: the template's
// objects still run with theirs, the report's own run with its own, each
// in its category; a variable of a name the template holds goes, or,
// renaming, stays under a made name, with a message.
TEST(InheritFromTemplate, VariablesAreMerged)
{
    struct Case {
        TqlrInheriteMode mode;
        std::vector<std::string> templates, reports, merged;
        const char* message;
    };
    const Case cases[] = {
        {TqlrInheriteMode::imDelete, {"TV='template var'"}, {"RV='report var'"}, {"TV='template var'", "RV='report var'"}, ""},
        {TqlrInheriteMode::imDelete,
         {"TV='template var'", "tv2='t2'"},
         {"RV='report var'", "TV2='r2'"},
         {"TV='template var'", "tv2='t2'", "RV='report var'"},
         "Variable \"TV2\" of the report is dropped: the template holds a variable of that name"},
        {TqlrInheriteMode::imRename,
         {"TV='template var'", "RV='t'"},
         {"RV='report var'"},
         {"TV='template var'", "RV='t'", "RV1='report var'"},
         "Variable \"RV\" of the report is kept as \"RV1\": the template holds a variable of that name"},
        {TqlrInheriteMode::imDelete,
         {" Cat", "TV='template var'"},
         {"Free='f'", " Mine", "M='m'", " Cat", "RV='report var'"},
         {"Free='f'", " Cat", "TV='template var'", "RV='report var'", " Mine", "M='m'"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " " + c.templates.back());
        TempFolder dir;
        {
            TqlrReport t(nullptr);
            AddMemo(AddBand<TqlrPageHeader>(AddPage(t, "TPage"), "TB", 0), "TM", "[TV]");
            SetVariables(t, c.templates);
            t.SaveToFile(dir.Path + "template.xml");
        }
        TqlrReport r(nullptr);
        Silent(r).PrintOptions()->ShowDialog = false;
        AddMemo(AddBand<TqlrPageHeader>(AddPage(r, "Page1"), "PH", 0), "RM", "[RV]");
        SetVariables(r, c.reports);

        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "template.xml", c.mode));
        EXPECT_EQ(VariablesOf(r), c.merged);
        EXPECT_EQ(r.Errors()->Text(), c.message[0] ? std::string(c.message) + "\n" : std::string());
        ASSERT_TRUE(r.PrepareReport()) << r.Errors()->Text();
        EXPECT_TRUE(Contains(PreparedTexts(r, 0), "template var"));

        r.SaveToFile(dir.Path + "heir.xml");
        TqlrReport back(nullptr);
        Silent(back).LoadFromFile(dir.Path + "heir.xml");
        EXPECT_EQ(VariablesOf(back), c.merged);
    }
}

// A copy of an heir's inherited page (AssignAll, either way of writing)
// into another report takes the objects as the heir shows them, inherited
// ones as its own, without a word about a parent template.
TEST(InheritFromTemplate, ACopyOfAnInheritedPageHoldsItsObjectsAsOwn)
{
    TempFolder dir;
    {
        TqlrReport p(nullptr);
        AddMemo(AddBand<TqlrMasterData>(AddPage(p, "Page1"), "B1", 10), "Memo1", "parent");
        p.SaveToFile(dir.Path + "parent.xml");
    }
    TqlrReport heir(nullptr);
    Silent(heir).SetParentReport(dir.Path + "parent.xml");
    dynamic_cast<TqlrMemoView*>(heir.FindObject("Memo1"))->SetText("changed by the heir");
    AddMemo(heir.FindObject("B1"), "Own", "the heir's own");
    for (const bool streaming : {false, true}) {
        SCOPED_TRACE(streaming ? "streaming" : "not streaming");
        TqlrReport r(nullptr);
        AddPage(Silent(r), "PX")->AssignAll(heir.FindObject("Page1"), streaming);
        EXPECT_EQ(r.Errors()->Count(), 0) << r.Errors()->Text();
        EXPECT_EQ(State(r), "|PX=<none>;B1=<none>;Memo1=changed by the heir;Own=the heir's own;");
    }
}

namespace {

// Template: report page Page1 (TB > TM "template"), dot-matrix page DPage
// (DB > DM "dmp template") and its data page Data.
void WritePageKindsTemplate(const std::string& file)
{
    TqlrReport t(nullptr);
    AddMemo(AddBand<TqlrPageHeader>(AddPage(t, "Page1"), "TB", 0), "TM", "template");
    auto* dmpPage = new TqlrDMPPage(&t);
    dmpPage->SetName("DPage");
    auto* dm = new TqlrDMPMemoView(AddBand<TqlrPageHeader>(dmpPage, "DB", 0));
    dm->SetName("DM");
    dm->SetText("dmp template");
    dm->SetBounds(0, 0, 100, 20);
    t.CheckDataPage();
    t.SaveToFile(file);
}

struct CountedAnswer : ScriptedAnswer {
    int asked = 0;
    int AskInheritDuplicates() override
    {
        ++asked;
        return answer;
    }
};

std::string PageClassOf(TqlrComponent* c)
{
    while (c && !dynamic_cast<TqlrPage*>(c)) c = c->Parent();
    return c ? c->ClassName() : "(none)";
}

} // namespace

// A page is shared only with a template page of its name and class (and
// the data page with the data page): a report page named like the data
// page, a dialog or dot-matrix page named like a report page, a report page
// named like a dot-matrix page each stay the report's own under a made
// name, holding what they held; the question is asked as for any clash.
TEST(InheritFromTemplate, APageIsSharedOnlyWithAPageOfItsKind)
{
    struct Case {
        const char* what;
        const char* clashing;    // the report's page named like a template page
        const char* pageClass;   // the class of the page holding the report's memo
        void (*build)(TqlrReport& r);
    };
    const Case cases[] = {
        {"report page Data", "Data", "TqlrReportPage",
         [](TqlrReport& r) { AddMemo(AddBand<TqlrReportTitle>(AddPage(r, "Data"), "MyBand", 0), "Mine", "report's"); }},
        {"dialog page Page1", "Page1", "TqlrReportPage",
         [](TqlrReport& r) {
             AddMemo(AddBand<TqlrReportTitle>(AddPage(r, "RP"), "MyBand", 0), "Mine", "report's");
             (new TqlrDialogPage(&r))->SetName("Page1");
         }},
        {"dot-matrix page Page1", "Page1", "TqlrDMPPage",
         [](TqlrReport& r) {
             auto* page = new TqlrDMPPage(&r);
             page->SetName("Page1");
             auto* m = new TqlrDMPMemoView(AddBand<TqlrReportTitle>(page, "MyBand", 0));
             m->SetName("Mine");
             m->SetText("report's");
             m->SetBounds(0, 0, 100, 20);
         }},
        {"report page DPage", "DPage", "TqlrReportPage",
         [](TqlrReport& r) { AddMemo(AddBand<TqlrReportTitle>(AddPage(r, "DPage"), "MyBand", 0), "Mine", "report's"); }},
    };
    for (const Case& c : cases) {
        for (const TqlrInheriteMode mode : {TqlrInheriteMode::imDefault, TqlrInheriteMode::imRename}) {
            SCOPED_TRACE(std::string(c.what) + " mode " + std::to_string(static_cast<int>(mode)));
            TempFolder dir;
            WritePageKindsTemplate(dir.Path + "template.xml");
            auto* services = new CountedAnswer;
            services->answer = 1;
            auto previous = RegisterOutputServices(std::unique_ptr<IqlrOutputServices>(services));
            TqlrReport r(nullptr);
            Silent(r).PrintOptions()->ShowDialog = false;
            c.build(r);
            r.CheckDataPage();
            const std::string ownClass = r.FindObject(c.clashing)->ClassName();

            const bool inherited = r.InheritFromTemplate(dir.Path + "template.xml", mode);
            const int asked = services->asked;
            RegisterOutputServices(std::move(previous));
            ASSERT_TRUE(inherited);
            EXPECT_EQ(asked, mode == TqlrInheriteMode::imDefault ? 1 : 0);
            EXPECT_EQ(PageClassOf(r.FindObject("Mine")), c.pageClass);
            EXPECT_FALSE(r.FindObject("Mine")->IsAncestor());
            EXPECT_EQ(r.FindObject("Page1")->ClassName(), "TqlrReportPage");
            EXPECT_EQ(r.FindObject("DPage")->ClassName(), "TqlrDMPPage");
            EXPECT_EQ(r.FindObject("Data")->ClassName(), "TqlrDataPage");
            int pagesOfOwnClass = 0, dataPages = 0;
            for (TqlrComponent* page : r.Objects()) {
                pagesOfOwnClass += page->ClassName() == ownClass && !page->IsAncestor();
                dataPages += dynamic_cast<TqlrDataPage*>(page) != nullptr;
            }
            EXPECT_EQ(pagesOfOwnClass, 1);
            EXPECT_EQ(dataPages, 1);
            ExpectNamesHeldOnce(r);
            ASSERT_TRUE(r.PrepareReport()) << r.Errors()->Text();
            std::vector<std::string> printed;
            for (int i = 0; i < r.PreviewPages()->GetCount(); ++i)
                for (const std::string& text : PreparedTexts(r, i)) printed.push_back(text);
            for (const char* text : {"report's", "template", "dmp template"}) EXPECT_TRUE(Contains(printed, text)) << text;

            r.SaveToFile(dir.Path + "heir.xml");
            TqlrReport back(nullptr);
            Silent(back).LoadFromFile(dir.Path + "heir.xml");
            EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
            EXPECT_EQ(State(back), State(r));
        }
    }
}

namespace {

// A report property, set away from its default on a template, read as text.
struct OwnProperty {
    const char* name;
    std::function<void(TqlrReport&)> setOnTemplate;
    std::function<std::string(TqlrReport&)> read;
};

const std::vector<OwnProperty>& OwnProperties()
{
    static const std::vector<OwnProperty> properties = {
        {"ScriptLanguage", [](TqlrReport& t) { t.SetScriptLanguage("C++Script"); },
         [](TqlrReport& r) { return r.ScriptLanguage(); }},
        {"EngineOptions.DoublePass", [](TqlrReport& t) { t.EngineOptions()->DoublePass = true; },
         [](TqlrReport& r) { return std::to_string(r.EngineOptions()->DoublePass); }},
        {"EngineOptions.MaxMemSize", [](TqlrReport& t) { t.EngineOptions()->MaxMemSize = 3; },
         [](TqlrReport& r) { return std::to_string(r.EngineOptions()->MaxMemSize); }},
        {"ReportOptions.Name", [](TqlrReport& t) { t.ReportOptions()->Name = "Template title"; },
         [](TqlrReport& r) { return r.ReportOptions()->Name; }},
        {"PrintOptions.Copies", [](TqlrReport& t) { t.PrintOptions()->Copies = 4; },
         [](TqlrReport& r) { return std::to_string(r.PrintOptions()->Copies); }},
        {"PreviewOptions.Zoom", [](TqlrReport& t) { t.PreviewOptions()->Zoom = 2; },
         [](TqlrReport& r) { return std::to_string(static_cast<double>(r.PreviewOptions()->Zoom)); }},
        {"StoreInDFM", [](TqlrReport& t) { t.SetStoreInDFM(false); },
         [](TqlrReport& r) { return std::to_string(r.StoreInDFM()); }},
    };
    return properties;
}

} // namespace

// The report's own properties win over the template's, those it left at
// their defaults too: after inheriting, and in the heir's file read back.
// A Pascal expression of the report still runs under a C++ template.
TEST(InheritFromTemplate, TheReportKeepsItsOwnDefaults)
{
    for (const OwnProperty& p : OwnProperties()) {
        SCOPED_TRACE(p.name);
        TempFolder dir;
        {
            TqlrReport t(nullptr);
            AddMemo(AddBand<TqlrMasterData>(AddPage(Silent(t), "Page1"), "TB", 0), "TM", "template");
            p.setOnTemplate(t);
            t.SaveToFile(dir.Path + "template.xml");
        }
        TqlrReport fresh(nullptr);
        const std::string own = p.read(fresh);
        TqlrReport r(nullptr);
        Silent(r).PrintOptions()->ShowDialog = false;
        auto* band = AddBand<TqlrMasterData>(AddPage(r, "Own"), "OB", 0);
        band->SetRowCount(1);
        AddMemo(band, "OM", "[7 mod 3]");
        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "template.xml", TqlrInheriteMode::imRename));
        EXPECT_EQ(p.read(r), own);
        EXPECT_EQ(r.ScriptLanguage(), "PascalScript");
        EXPECT_EQ(r.EngineOptions()->NewSilentMode, TqlrSilentMode::simSilent);
        ASSERT_TRUE(r.PrepareReport()) << r.Errors()->Text();
        std::vector<std::string> printed;
        for (int i = 0; i < r.PreviewPages()->GetCount(); ++i)
            for (const std::string& text : PreparedTexts(r, i)) printed.push_back(text);
        EXPECT_TRUE(Contains(printed, "1"));

        r.SaveToFile(dir.Path + "heir.xml");
        TqlrReport back(nullptr);
        Silent(back).LoadFromFile(dir.Path + "heir.xml");
        EXPECT_EQ(p.read(back), own);
        EXPECT_NE(back.FindObject("TM"), nullptr);
    }
}

// The template's script is kept as a comment in the language of the
// report's own script, and a close mark in it cannot end that comment:
// the report's whole script still compiles.
TEST(InheritFromTemplate, TheTemplatesScriptIsACommentOfTheReportsLanguage)
{
    struct Case {
        const char *templateLanguage, *templateScript, *language, *script;
        std::vector<std::string> appended;
    };
    const std::string heading = "**********Script from parent report**********";
    const Case cases[] = {
        {"C++Script", "{\n  /* a note */\n}", "PascalScript", "begin\nend.",
         {"{", heading, "{", "  /* a note */", ")", "}"}},
        {"PascalScript", "begin\n  { a note }\nend.", "C++Script", "{\n}",
         {"/*", heading, "begin", "  { a note }", "end.", "*/"}},
        {"C++Script", "{\n  /* a note */ /**/\n}", "C++Script", "{\n}",
         {"/*", heading, "{", "  /* a note * / /** /", "}", "*/"}},
        {"PascalScript", "begin\n  { a note }}\nend.", "PascalScript", "begin\nend.",
         {"{", heading, "begin", "  { a note ))", "end.", "}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.templateLanguage) + " into " + c.language);
        TempFolder dir;
        {
            TqlrReport t(nullptr);
            AddPage(Silent(t), "Page1");
            t.SetScriptLanguage(c.templateLanguage);
            t.ScriptText()->SetText(c.templateScript);
            t.SaveToFile(dir.Path + "template.xml");
        }
        TqlrReport r(nullptr);
        AddPage(Silent(r), "Own");
        r.SetScriptLanguage(c.language);
        r.ScriptText()->SetText(c.script);
        const int ownLines = r.ScriptText()->Count();
        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "template.xml", TqlrInheriteMode::imRename));

        std::vector<std::string> appended;
        for (int i = ownLines; i < r.ScriptText()->Count(); ++i) appended.push_back(r.ScriptText()->Strings(i));
        EXPECT_EQ(appended, c.appended);
        qs::TqsScript script(nullptr);
        script.SetSyntaxType(c.language);
        script.SetLines(*r.ScriptText());
        EXPECT_TRUE(script.Compile()) << r.ScriptText()->Text();
    }
}
