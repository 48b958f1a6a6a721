// The limits of report files agree between writer and reader: at each limit
// what is written reads back, and one past it the writer refuses first with
// the reader's message, leaving the file saved before as it was.  Also the
// large pages and templates the limits used to cut off.

#include <gtest/gtest.h>

#include <fstream>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "PreparedPagesFixture.h"
#include "FailingSaves.h"
#include "TestPaths.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/qlrVariables.h"
#include "report/qlrXML.h"
#include "report/qlrXMLSerializer.h"

namespace report_limits_test {

using namespace qlr;

namespace {

std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "";
}

int Elements(const TqlrXMLItem* item)
{
    int n = 1;
    for (int i = 0; i < item->Count(); ++i) n += Elements(item->Items(i));
    return n;
}

// The elements a template is written as.
int TemplateElements(TqlrReport& report)
{
    rtl::TMemoryStream ms;
    report.SaveToStream(ms, true, false, false);
    ms.SetPosition(0);
    TqlrXMLDocument doc;
    doc.LoadFromStream(ms);
    return Elements(doc.Root());
}

TqlrMemoView* AddMemo(TqlrComponent* parent, int i)
{
    auto* memo = new TqlrMemoView(parent);
    memo->SetName("Memo" + std::to_string(i));
    memo->SetBounds(10 * (i % 60), 10 * (i / 60), 10, 10);
    return memo;
}

// A limit checked from both ends: grow(n) makes the thing n units big,
// save(file) writes it, load(file) reads it back and returns its size,
// and the reader's message for one unit too many.
struct TLimitCase {
    std::string Name;
    int Limit;
    std::function<void(int)> Grow;
    std::function<void(const std::string&)> Save;
    std::function<int(const std::string&)> Load;
    std::string Message;
};

void ExpectLimitAgrees(const TLimitCase& c)
{
    SCOPED_TRACE(c.Name);
    const auto dir = tectest::ScratchDir("report-limits");
    const std::string file = (dir / "at-limit.xml").string();
    c.Grow(c.Limit);
    ASSERT_EQ(ErrorOf([&] { c.Save(file); }), "");
    int read = 0;
    EXPECT_EQ(ErrorOf([&] { read = c.Load(file); }), "");
    EXPECT_EQ(read, c.Limit);
    const std::string sound = rtl::ReadFileBytes(file);
    c.Grow(c.Limit + 1);
    EXPECT_EQ(ErrorOf([&] { c.Save(file); }), c.Message);
    EXPECT_EQ(rtl::ReadFileBytes(file), sound);
    EXPECT_EQ(tectest::FolderEntries(dir), std::vector<std::string>{"at-limit.xml"});
}

} // namespace

TEST(ReportLimits, WriterRefusesFirstWithTheReadersMessage)
{
    // Objects of a template: the tree of the report's elements.
    {
        TqlrReport report(nullptr);
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        // A report as a load leaves it, its data page made.
        new TqlrDataPage(&report);
        auto* page = new TqlrReportPage(&report);
        page->SetName("Page1");
        const int base = TemplateElements(report);
        int memos = 0;
        ExpectLimitAgrees({"objects of a template", kMaxComponents,
                           [&](int n) {
                               while (base + memos < n) AddMemo(page, ++memos);
                           },
                           [&](const std::string& f) { report.SaveToFile(f); },
                           [&](const std::string& f) {
                               TqlrReport back(nullptr);
                               back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
                               back.LoadFromFile(f);
                               EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
                               return TemplateElements(back);
                           },
                           kTooManyObjectsMessage});
    }
    // Objects of one prepared page: the page and what stands on it.
    {
        qlrtest::PagesFixture f;
        f.Pages->Initialize();
        f.Pages->AddSourcePage(f.Page);
        f.Pages->AddPage(f.Page);
        int objects = 1;
        ExpectLimitAgrees({"objects of a prepared page", kMaxComponents,
                           [&](int n) {
                               for (; objects < n; ++objects) f.Pages->AddObject(f.Memo);
                           },
                           [&](const std::string& file) { f.Pages->SaveToFile(file); },
                           [&](const std::string& file) {
                               qlrtest::PagesFixture back;
                               back.Pages->LoadFromFile(file);
                               return 1 + static_cast<int>(back.Pages->GetPage(0)->Objects().size());
                           },
                           kTooManyObjectsMessage});
    }
    // Objects of one source page: the template page a prepared report keeps
    // to rebuild its pages from.
    {
        qlrtest::PagesFixture f;
        int objects = 1 + static_cast<int>(f.Page->AllObjects().size());
        ExpectLimitAgrees({"objects of a source page", kMaxComponents,
                           [&](int n) {
                               for (; objects < n; ++objects) AddMemo(f.Band, 1000 + objects);
                               f.Pages->Clear();
                               f.Pages->Initialize();
                               f.Pages->AddSourcePage(f.Page);
                               f.Pages->AddPage(f.Page);
                           },
                           [&](const std::string& file) { f.Pages->SaveToFile(file); },
                           [&](const std::string& file) {
                               qlrtest::PagesFixture back;
                               back.Pages->LoadFromFile(file);
                               return 1 + static_cast<int>(back.Pages->SourcePages().at(0)->AllObjects().size());
                           },
                           kTooManyObjectsMessage});
    }
    // Nesting and the size of one tag, in any document of the library.
    {
        // Saving a document reads it back: each size is a document of its own.
        std::unique_ptr<TqlrXMLDocument> doc;
        auto load = [](const std::string& file) {
            TqlrXMLDocument back;
            back.LoadFromFile(file);
            int n = 1;
            for (const TqlrXMLItem* i = back.Root(); i->Count() > 0; i = i->Items(0)) ++n;
            return n;
        };
        ExpectLimitAgrees({"nesting", kXMLMaxDepth,
                           [&](int n) {
                               doc = std::make_unique<TqlrXMLDocument>();
                               TqlrXMLItem* deepest = doc->Root();
                               deepest->SetName("a");
                               for (int depth = 1; depth < n; ++depth) {
                                   deepest = deepest->Add();
                                   deepest->SetName("a");
                               }
                           },
                           [&](const std::string& f) { doc->SaveToFile(f); }, load, kXMLTooDeepMessage});
    }
    {
        // Elements of one file (a prepared report of many pages reaches it):
        // refused with the limit named, not a bare "Invalid file format".
        TqlrXMLDocument doc;
        doc.Root()->SetName("r");
        ExpectLimitAgrees({"elements of one file", kXMLMaxItems,
                           [&](int n) {
                               while (doc.Root()->Count() + 1 < n) doc.Root()->Add()->SetName("a");
                           },
                           [&](const std::string& f) { doc.SaveToFile(f); },
                           [](const std::string& f) {
                               TqlrXMLDocument back;
                               back.LoadFromFile(f);
                               return 1 + back.Root()->Count();
                           },
                           kXMLTooManyItemsMessage});
    }
    {
        TqlrXMLDocument doc;
        doc.Root()->SetName("a");
        // The tag of an empty element is its name, a blank, its attributes
        // and the closing "/".
        ExpectLimitAgrees({"size of one tag", static_cast<int>(kXMLMaxTagSize),
                           [&](int n) { doc.Root()->SetText("b=\"" + std::string(static_cast<std::size_t>(n) - 7, 'x') + "\""); },
                           [&](const std::string& f) { doc.SaveToFile(f); },
                           [](const std::string& f) {
                               TqlrXMLDocument back;
                               back.LoadFromFile(f);
                               return static_cast<int>(back.Root()->Name().size() + 1 + back.Root()->Text().size() + 1);
                           },
                           XMLTagTooLargeMessage("a")});
    }
}

// An heir counts its parent's objects as its writer counts them: one whose
// parent has grown past the limit is refused where it is read, with the
// writer's message and the report held before kept; one at the limit opens
// and saves.
TEST(ReportLimits, AnHeirCountsItsParentsObjectsWhereItIsRead)
{
    const auto dir = tectest::ScratchDir("report-heir-limit");
    const std::string parentFile = (dir / "parent.xml").string(), heirFile = (dir / "heir.xml").string();
    const std::string header = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    auto memos = [](const char* prefix, int n) {
        std::string text;
        for (int i = 1; i <= n; ++i) text += "<TqlrMemoView Name=\"" + std::string(prefix) + std::to_string(i) + "\"/>";
        return text;
    };
    rtl::WriteFileAtomic(parentFile, header + "<TqlrReport><TqlrReportPage Name=\"Page1\"><TqlrMasterData Name=\"B1\">" +
                                         memos("P", 60000) + "</TqlrMasterData></TqlrReportPage></TqlrReport>");
    auto silent = [](TqlrReport& r) -> TqlrReport& {
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        return r;
    };
    TqlrReport parent(nullptr);
    ASSERT_TRUE(silent(parent).LoadFromFile(parentFile)) << parent.Errors()->Text();
    const int fits = kMaxComponents - (1 + static_cast<int>(parent.AllObjects().size()));
    auto writeHeir = [&](int own) {
        rtl::WriteFileAtomic(heirFile, header + "<inherited ParentReport=\"parent.xml\"><inherited Name=\"Page1\">"
                                                "<inherited Name=\"B1\">" +
                                                memos("H", own) + "</inherited></inherited></inherited>");
    };
    writeHeir(fits);
    {
        TqlrReport heir(nullptr);
        EXPECT_TRUE(silent(heir).LoadFromFile(heirFile));
        EXPECT_EQ(heir.Errors()->Count(), 0) << heir.Errors()->Text();
        EXPECT_EQ(ErrorOf([&] { heir.SaveToFile(heirFile); }), "");
        // The parent's objects it deletes come back where it is read: with
        // as many of its own added it is refused by the writer first, and
        // the file saved before is kept.
        const std::string saved = rtl::ReadFileBytes(heirFile);
        auto* band = heir.FindObject("B1");
        for (int i = 1; i <= 10; ++i) {
            delete heir.FindObject("P" + std::to_string(i));
            AddMemo(band, kMaxComponents + i);
        }
        EXPECT_EQ(ErrorOf([&] { heir.SaveToFile(heirFile); }), kTooManyObjectsMessage);
        EXPECT_TRUE(rtl::ReadFileBytes(heirFile) == saved);   // no diff of megabytes on a failure
    }
    writeHeir(fits + 1);
    TqlrReport held(nullptr);
    (new TqlrReportPage(&held))->SetName("Held");
    silent(held).LoadFromFile(heirFile);
    EXPECT_GE(held.Errors()->IndexOf(kTooManyObjectsMessage), 0) << held.Errors()->Text();
    EXPECT_NE(held.FindObject("Held"), nullptr);
    EXPECT_EQ(held.FindObject("H1"), nullptr);
    std::filesystem::remove_all(dir);
}

// A report without a data page counts the one its read adds, writer and
// reader alike: what the writer takes opens and is written again over its
// file; one object more is refused by both with the reader's message.
TEST(ReportLimits, TheDataPageAReadAddsIsCounted)
{
    const auto dir = tectest::ScratchDir("report-data-page-limit");
    const std::string file = (dir / "no-data-page.xml").string();
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    // The report, its page and its memos: one short of the limit, the data
    // page a read adds included.
    for (int i = 1; i <= kMaxComponents - 3; ++i) AddMemo(page, i);
    ASSERT_EQ(1 + static_cast<int>(report.AllObjects().size()), kMaxComponents - 1);
    ASSERT_EQ(ErrorOf([&] { report.SaveToFile(file); }), "");
    {
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(back.LoadFromFile(file));
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        EXPECT_EQ(1 + static_cast<int>(back.AllObjects().size()), kMaxComponents);
        EXPECT_EQ(ErrorOf([&] { back.SaveToFile(file); }), "");
    }
    const std::string sound = rtl::ReadFileBytes(file);
    AddMemo(page, kMaxComponents);
    EXPECT_EQ(ErrorOf([&] { report.SaveToFile(file); }), kTooManyObjectsMessage);
    EXPECT_EQ(rtl::ReadFileBytes(file), sound);

    std::string memos;
    for (int i = 1; i <= kMaxComponents - 2; ++i) memos += "<TqlrMemoView Name=\"M" + std::to_string(i) + "\"/>";
    rtl::WriteFileAtomic(file, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TqlrReport><TqlrReportPage Name=\"Page1\">" +
                                   memos + "</TqlrReportPage></TqlrReport>");
    TqlrReport read(nullptr);
    read.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    read.LoadFromFile(file);
    EXPECT_GE(read.Errors()->IndexOf(kTooManyObjectsMessage), 0) << read.Errors()->Text();
    std::filesystem::remove_all(dir);
}

// A prepared page of a 60 x 90 grid of memos (5,401 objects with the page):
// saved, opened again and given new page settings, it keeps every object.
// The numbers a template or a prepared page may hold: an infinity or a NaN
// is written as a word its reader takes back as that value, with no error.
TEST(ReportLimits, NonFiniteNumbersReadBackAsWritten)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    const auto set = [inf](TqlrMemoView* m) {
        m->SetLineSpacing(inf);
        m->SetCharSpacing(-inf);
        m->SetGapX(std::numeric_limits<long double>::quiet_NaN());
    };
    const auto expectBack = [inf](TqlrComponent* found) {
        auto* m = dynamic_cast<TqlrMemoView*>(found);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->LineSpacing(), inf);
        EXPECT_EQ(m->CharSpacing(), -inf);
        EXPECT_TRUE(std::isnan(m->GapX()));
    };
    const auto dir = tectest::ScratchDir("report-non-finite");
    {
        SCOPED_TRACE("template");
        const std::string file = (dir / "memo.xml").string();
        TqlrReport report(nullptr);
        auto* page = new TqlrReportPage(&report);
        page->SetName("Page1");
        set(AddMemo(page, 1));
        report.SaveToFile(file);
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(back.LoadFromFile(file));
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        expectBack(back.FindObject("Memo1"));
    }
    {
        SCOPED_TRACE("prepared pages");
        const std::string file = (dir / "memo.qp3").string();
        qlrtest::PagesFixture f;
        set(f.Memo);
        f.Pages->Initialize();
        f.Pages->AddSourcePage(f.Page);
        f.Pages->AddPage(f.Page);
        f.Pages->AddObject(f.Memo);
        f.Pages->SaveToFile(file);
        qlrtest::PagesFixture back;
        back.Pages->LoadFromFile(file);
        ASSERT_EQ(back.Pages->GetCount(), 1);
        TqlrComponent* memo = nullptr;
        for (TqlrComponent* c : back.Pages->GetPage(0)->AllObjects())
            if (c->Name() == "Memo1") memo = c;
        expectBack(memo);
        EXPECT_EQ(back.Report.Errors()->Count(), 0) << back.Report.Errors()->Text();
    }
    // A variable holding a date beyond the years a date holds is written as
    // the expression of its day count: the template saves, and reads back
    // with it. A NaN or an infinity, which no expression gives, is refused.
    const struct {
        double Date;
        const char* Back;  // nullptr: refused
    } dates[] = {{std::numeric_limits<double>::quiet_NaN(), nullptr}, {double(inf), nullptr}, {-double(inf), nullptr},
                 {1e10, "EncodeDate(1899, 12, 30) + 1e+10"}, {-1e10, "EncodeDate(1899, 12, 30) - 1e+10"}};
    for (const auto& d : dates) {
        SCOPED_TRACE(std::string("template with a date variable ") + (d.Back ? d.Back : "refused"));
        const std::string file = (dir / "dates.xml").string();
        TqlrReport report(nullptr);
        (new TqlrReportPage(&report))->SetName("Page1");
        report.Variables()->SetVariable("when", rtl::Variant::FromDate(d.Date));
        report.Variables()->SetVariable("other", rtl::Variant("kept"));
        if (!d.Back) {
            EXPECT_THROW(report.SaveToFile(file), rtl::Exception);
            continue;
        }
        ASSERT_NO_THROW(report.SaveToFile(file));
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(back.LoadFromFile(file));
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        EXPECT_EQ(back.Variables()->GetVariable("when").AsString(), d.Back);
        EXPECT_EQ(back.Variables()->GetVariable("other").AsString(), "kept");
    }
}

TEST(ReportLimits, LargePreparedPageOpensAndModifies)
{
    qlrtest::PagesFixture f;
    f.Pages->Initialize();
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    for (int i = 0; i < 60 * 90; ++i) {
        f.Memo->SetBounds(10 * (i % 60), 10 * (i / 60), 10, 10);
        f.Pages->AddObject(f.Memo);
    }
    const auto dir = tectest::ScratchDir("large-page");
    const std::string file = (dir / "grid.qp3").string();
    f.Pages->SaveToFile(file);

    qlrtest::PagesFixture back;
    back.Pages->LoadFromFile(file);
    ASSERT_EQ(back.Pages->GetCount(), 1);
    TqlrReportPage* page = back.Pages->GetPage(0);
    ASSERT_EQ(page->Objects().size(), 5400u);

    page->SetLeftMargin(25);
    back.Pages->ModifyPage(0, page);
    page = back.Pages->GetPage(0);
    EXPECT_EQ(page->Objects().size(), 5400u);
    EXPECT_EQ(page->LeftMargin(), 25);
}

// A template of 5,003 objects saves, opens again and copies whole.
TEST(ReportLimits, LargeTemplateOpensAndCopies)
{
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    new TqlrDataPage(&report);
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    for (int i = 1; i <= 5000; ++i) AddMemo(page, i);
    const auto dir = tectest::ScratchDir("large-template");
    const std::string file = (dir / "large.xml").string();
    report.SaveToFile(file);

    TqlrReport back(nullptr);
    back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    back.LoadFromFile(file);
    EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
    EXPECT_EQ(back.AllObjects().size(), report.AllObjects().size());
    EXPECT_NE(back.FindObject("Memo5000"), nullptr);

    TqlrReport copy(nullptr);
    copy.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    copy.AssignAll(&report);
    EXPECT_EQ(copy.AllObjects().size(), report.AllObjects().size());
    EXPECT_NE(copy.FindObject("Memo5000"), nullptr);
}

// Objects nest at most kMaxObjectDepth levels (the report at level 1): a
// child one level deeper, or a tree moved where its leaves would be, is
// refused where the tree is built, nothing changed; the deepest tree saves
// and reads back, and a file nesting deeper is refused by the reader with
// the same message.
TEST(ReportLimits, NestingIsBoundedWhereTheTreeIsBuilt)
{
    auto report = std::make_unique<TqlrReport>(nullptr);
    report->EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(report.get());
    page->SetName("Page1");
    TqlrComponent* deepest = page;
    for (int level = 3; level <= kMaxObjectDepth; ++level) deepest = AddMemo(deepest, level);
    const size_t objects = report->AllObjects().size();
    try {
        new TqlrMemoView(deepest);
        FAIL() << "a child one level too deep was made";
    } catch (const rtl::ERangeError& e) {
        EXPECT_EQ(e.Message(), kTooDeepMessage);
    }
    EXPECT_TRUE(deepest->Objects().empty());
    EXPECT_EQ(report->AllObjects().size(), objects);
    // A tree of three levels moved two levels above the deepest.
    auto* top = AddMemo(page, 100000);
    AddMemo(AddMemo(top, 100001), 100002);
    TqlrComponent* target = deepest->Parent()->Parent();
    EXPECT_THROW(top->SetParent(target), rtl::ERangeError);
    EXPECT_EQ(top->Parent(), page);
    EXPECT_EQ(target->Objects().size(), 1u);
    top->SetParent(target->Parent());  // one level higher fits
    EXPECT_EQ(top->Parent(), target->Parent());
    delete top;

    const std::string file = (tectest::ScratchDir("report-nesting") / "deep.xml").string();
    report->SaveToFile(file);
    TqlrReport back(nullptr);
    back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    back.LoadFromFile(file);
    EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
    EXPECT_NE(back.FindObject("Memo" + std::to_string(kMaxObjectDepth)), nullptr);

    // The same file one level deeper, as a hand-edited one could be.
    std::string text = rtl::ReadFileBytes(file);
    const std::string last = "Name=\"Memo" + std::to_string(kMaxObjectDepth) + "\"";
    const size_t at = text.find(last);
    ASSERT_NE(at, std::string::npos);
    const size_t close = text.find("/>", at);
    ASSERT_NE(close, std::string::npos);
    text.replace(close, 2, "><TqlrMemoView Name=\"TooDeep\"/></TqlrMemoView>");
    std::ofstream(file, std::ios::binary) << text;
    TqlrReport deeper(nullptr);
    deeper.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    deeper.LoadFromFile(file);
    ASSERT_EQ(deeper.Errors()->Count(), 1) << deeper.Errors()->Text();
    EXPECT_EQ(deeper.Errors()->Strings(0), kTooDeepMessage);
    EXPECT_EQ(deeper.FindObject("TooDeep"), nullptr);
    EXPECT_NE(deeper.FindObject("Memo" + std::to_string(kMaxObjectDepth)), nullptr);
}

// A photograph of 2,000 x 1,500 true-colour pixels (9 MB, 18 MB as the
// file's hex text) saves and reads back; an object whose tag is beyond the
// limit is refused with its element and name, the earlier file kept.
TEST(ReportLimits, ALargePhotographSavesAndAnObjectTooLargeIsNamed)
{
    const std::string file = (tectest::ScratchDir("report-photo") / "photo.xml").string();
    {
        gui::TBitmap b(2000, 1500);
        b.Canvas()->Brush()->SetColor(gui::clRed);
        b.Canvas()->FillRect(gui::TRect(0, 0, 2000, 1500));
        rtl::TMemoryStream bytes;
        b.SaveToStream(bytes);
        TqlrReport report(nullptr);
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        auto* page = new TqlrReportPage(&report);
        page->SetName("Page1");
        auto* pic = new TqlrPictureView(page);
        pic->SetName("Picture1");
        ASSERT_EQ(pic->LoadPictureFromStream(bytes, true), 0u);
        ASSERT_EQ(ErrorOf([&] { report.SaveToFile(file); }), "");
    }
    const std::string sound = rtl::ReadFileBytes(file);
    {
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        back.LoadFromFile(file);
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        auto* pic = dynamic_cast<TqlrPictureView*>(back.FindObject("Picture1"));
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->Picture()->Width(), 2000);
        EXPECT_EQ(pic->Picture()->Height(), 1500);
    }
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    AddMemo(page, 1)->SetText(std::string(kXMLMaxTagSize, 'x'));
    EXPECT_EQ(ErrorOf([&] { report.SaveToFile(file); }), XMLTagTooLargeMessage("TqlrMemoView \"Memo1\""));
    EXPECT_EQ(rtl::ReadFileBytes(file), sound);
    // A name that makes the tag too large is quoted short in the message,
    // which a dialog shows.
    report.FindObject("Memo1")->SetName("Memo" + std::string(kXMLMaxTagSize / 2, 'x'));
    const std::string message = ErrorOf([&] { report.SaveToFile(file); });
    EXPECT_LT(message.size(), 200u) << message.substr(0, 200);
    EXPECT_NE(message.find("(TqlrMemoView \"Memoxxx"), std::string::npos) << message.substr(0, 200);
    EXPECT_EQ(rtl::ReadFileBytes(file), sound);
}

} // namespace report_limits_test
