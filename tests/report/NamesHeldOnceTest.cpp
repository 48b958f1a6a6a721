// Two entries of one named list never share a name: an object or a style
// brought in from elsewhere with a name the report holds is refused, in the
// words of SetName, and stays where it was; what is taken in reads back
// equal through every writer (the template file, the stream, form data, and
// a prepare, which sets the template aside and reads it back).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrClassDataSets.h"
#include "report/qlrClassOptions.h"
#include "report/qlrRes.h"
#include "tests/common/TestPaths.h"

using namespace qlr;

namespace {

// Checks that no named list in a report ever ends up holding the same name twice. Reports builds
// report A, a second report O and a spare style list. Each Entry brings one object, style or data
// set into A, and a refusal is caught as an rtl::Exception. After the bring, the settle steps
// decide which loose items A did not take in; those are deleted when Reports is destroyed. The
// test then compares Dump of A before and after the bring, and against what each Writer's reader
// gives back.
std::unique_ptr<TqlrReport> SilentReport()
{
    auto report = std::make_unique<TqlrReport>(nullptr);
    report->EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    return report;
}

// What a reader must give back: every object with its class, parent and
// memo text (the Data page a load or a prepare adds left out), every style
// with its colour, and the errors met.
std::string Dump(TqlrReport& report)
{
    std::string out;
    for (TqlrComponent* c : report.AllObjects()) {
        // Only the Data page and its direct children are skipped; anything nested deeper under it
        // would still be dumped.
        if (dynamic_cast<TqlrDataPage*>(c) || dynamic_cast<TqlrDataPage*>(c->Parent())) continue;
        // For example, the memo Reports builds reads as its class name, then ":Memo1@B1{mine} ".
        // An object with no parent shows "@-".
        out += c->ClassName() + ":" + c->Name() + "@" + (c->Parent() ? c->Parent()->Name() : "-");
        if (auto* memo = dynamic_cast<TqlrMemoView*>(c)) out += "{" + memo->Text() + "}";
        out += " ";
    }
    out += "| styles";
    // Styles appear in list order with the colour as a number, so a reader that reorders the list
    // also fails the string comparison.
    for (int i = 0; i < report.Styles()->Count(); ++i)
        out += " " + report.Styles()->Item(i)->Name() + "=" + std::to_string(report.Styles()->Item(i)->Color());
    // The error text is part of the dump, so a read that passes but logs an error still fails to
    // match.
    return out + " | errors [" + report.Errors()->Text() + "]";
}

// Report A: Page1 > B1 > Memo1 "mine", style Heading.  Report O, another
// style list and loose objects hold the entries brought in.
struct Reports {
    // The order of the members matters: page and band are built in their initializers from
    // a.get(), so a must be declared above them.
    std::unique_ptr<TqlrReport> a = SilentReport(), o = SilentReport();
    TqlrReportPage* page = new TqlrReportPage(a.get());
    TqlrMasterData* band = new TqlrMasterData(page);
    // Styles handed over from otherStyles are created here, so they live exactly as long as this
    // Reports.
    TqlrStyles otherStyles;
    // Set by an entry's bring before the call that may be refused. It is only called for entries
    // expected to be refused.
    std::function<bool()> stillThere;
    // The settle steps run once bring returns or throws. The cleanups run in the destructor,
    // before a and o are destroyed.
    std::vector<std::function<void()>> settle, cleanups;

    Reports()
    {
        page->SetName("Page1");
        band->SetName("B1");
        band->SetBounds(0, 10, 500, 40);
        Memo(band, "Memo1", "mine");
        TqlrStyleItem* heading = a->Styles()->Add();
        heading->SetName("Heading");
        heading->SetColor(gui::clRed);
    }
    ~Reports()
    {
        for (auto& cleanup : cleanups) cleanup();
    }
    // Static so that entries can build memos on any parent, including bands of no parent or of
    // report O.
    static TqlrMemoView* Memo(TqlrComponent* parent, const std::string& name, const std::string& text)
    {
        auto* memo = new TqlrMemoView(parent);
        memo->SetName(name);
        memo->SetText(text);
        memo->SetBounds(0, 0, 50, 20);
        return memo;
    }
    TqlrComponent* OtherPage(const std::string& name)
    {
        auto* p = new TqlrReportPage(o.get());
        p->SetName(name);
        return p;
    }
    TqlrComponent* OtherBand(const std::string& name)
    {
        // Each band gets its own page in O, named "P" plus the band's name, so OtherBand("B2")
        // sits on page PB2.
        auto* b = new TqlrMasterData(OtherPage("P" + name));
        b->SetName(name);
        b->SetBounds(0, 60, 500, 40);
        return b;
    }
    TqlrStyleItem* OtherStyle(const std::string& name)
    {
        TqlrStyleItem* s = otherStyles.Add();
        s->SetName(name);
        s->SetColor(gui::clBlue);
        return s;
    }
};

// A loose object or style the report did not take in is freed with r; one
// taken in is the report's (a read may free it), and never touched again.
template <typename T> T* Loose(Reports& r, T* item, std::function<bool(T*)> taken)
{
    // Ownership is only decided when the settle step runs, after bring has finished or thrown,
    // because the item may or may not have been taken by then.
    r.settle.push_back([&r, item, taken] {
        // An item that was taken is left alone, since the report it joined now frees it.
        if (!taken(item)) r.cleanups.push_back([item] { delete item; });
    });
    return item;
}

struct Entry {
    const char* what;
    // Brings the entry in, first telling r where a refused one must stay.
    std::function<void(Reports&)> bring;
    // True when bring is expected to throw and to leave A unchanged.
    bool refused;
    // The refusal's words when they are not those of SetName or of a style.
    std::string words = {};
};

std::function<bool(TqlrComponent*)> HasParent()
{
    // A loose component counts as taken once it has a parent. A refused one keeps a null parent
    // and is deleted.
    return [](TqlrComponent* c) { return c->Parent() != nullptr; };
}

std::function<bool(TqlrStyleItem*)> HasList()
{
    // A loose style counts as taken once it belongs to a collection.
    return [](TqlrStyleItem* s) { return s->Collection() != nullptr; };
}

const std::vector<Entry>& Entries()
{
    // Built once and shared by every run. Each lambda works only on the Reports it is given, so no
    // state carries over between runs.
    static const std::vector<Entry> entries = {
        {"a memo of another report, its name held here",
         [](Reports& r) {
             TqlrComponent* from = r.OtherPage("P");
             auto* m = Reports::Memo(from, "Memo1", "foreign");
             r.stillThere = [=] { return m->Parent() == from; };
             m->SetParent(r.band);
         },
         true},
        {"a memo of no owner, its name held here in other case",
         [](Reports& r) {
             TqlrComponent* m = Loose<TqlrComponent>(r, new TqlrMemoView(nullptr), HasParent());
             // "MEMO1" differs from the held Memo1 only in case, so the refusal shows that the
             // name check ignores case.
             m->SetName("MEMO1");
             r.stillThere = [=] { return m->Parent() == nullptr; };
             m->SetParent(r.band);
         },
         true},
        {"a band of another report holding a memo whose name is held here",
         [](Reports& r) {
             TqlrComponent* b = r.OtherBand("B2");
             TqlrComponent* from = b->Parent();
             Reports::Memo(b, "Memo1", "foreign");
             r.stillThere = [=] { return b->Parent() == from; };
             b->SetParent(r.page);
         },
         true},
        {"a page of another report, its name held here",
         [](Reports& r) {
             TqlrComponent* p = r.OtherPage("Page1");
             // A page's parent is report O itself, not another page.
             r.stillThere = [p, o = r.o.get()] { return p->Parent() == o; };
             p->SetParent(r.a.get());
         },
         true},
        {"a band of no parent holding two memos of one name",
         [](Reports& r) {
             TqlrComponent* b = Loose<TqlrComponent>(r, new TqlrMasterData(nullptr), HasParent());
             b->SetName("B3");
             b->SetBounds(0, 60, 500, 40);
             Reports::Memo(b, "X", "1");
             // "X" and "x" clash only with each other, not with anything in A. The whole band is
             // still expected to be refused.
             Reports::Memo(b, "x", "2");
             r.stillThere = [=] { return b->Parent() == nullptr; };
             b->SetParent(r.page);
         },
         true},
        {"a band of no owner, every name free here",
         [](Reports& r) {
             TqlrComponent* b = Loose<TqlrComponent>(r, new TqlrMasterData(nullptr), HasParent());
             b->SetName("B2");
             b->SetBounds(0, 60, 500, 40);
             Reports::Memo(b, "Memo2", "brought");
             // Every name is free here, so the band is taken. HasParent then holds true and the
             // band is not freed by the cleanups.
             b->SetParent(r.page);
         },
         false},
        {"a data set listed under a user name another listed data set holds in other case",
         [](Reports& r) {
             auto* listed = new TqlrUserDataSet(nullptr);
             listed->SetUserName("Same");
             auto* second = new TqlrUserDataSet(nullptr);
             second->SetUserName("SAME");
             // Data sets are not Loose: the test owns both and frees them itself.
             r.cleanups.push_back([listed, second] {
                 delete listed;
                 delete second;
             });
             r.a->DataSets()->Add(listed);
             // Refused means the second data set is absent and the list still holds just the first
             // one.
             r.stillThere = [&r, second] { return !r.a->DataSets()->Find(second) && r.a->DataSets()->Count() == 1; };
             r.a->DataSets()->Add(second);
         },
         true, DuplicateDataSetMessage("SAME")},
        {"a style of another list, its name held here in other case",
         [](Reports& r) {
             TqlrStyleItem* s = r.OtherStyle("heading");
             r.stillThere = [s, list = &r.otherStyles] { return s->Collection() == list; };
             s->SetCollection(r.a->Styles());
         },
         true},
        {"a style of no list, its name held here",
         [](Reports& r) {
             TqlrStyleItem* s = Loose<TqlrStyleItem>(r, new TqlrStyleItem(nullptr), HasList());
             s->SetName("Heading");
             r.stillThere = [=] { return s->Collection() == nullptr; };
             s->SetCollection(r.a->Styles());
         },
         true},
        {"a style of another list, its name free here",
         [](Reports& r) { r.OtherStyle("Body")->SetCollection(r.a->Styles()); }, false},
        {"the styles of another list assigned",
         [](Reports& r) {
             r.OtherStyle("Heading");
             r.OtherStyle("Body");
             // Assign and SetStyles below replace the whole list, so a name matching one held
             // before is expected to go through.
             r.a->Styles()->Assign(&r.otherStyles);
         },
         false},
        {"the styles of another list set",
         [](Reports& r) {
             r.OtherStyle("Title");
             r.OtherStyle("HEADING");
             r.a->SetStyles(&r.otherStyles);
         },
         false},
    };
    return entries;
}

struct Writer {
    const char* what;
    // The report as its reader gives it back.
    std::function<std::string(TqlrReport&)> roundTrip;
};

const std::vector<Writer>& Writers()
{
    static const std::vector<Writer> writers = {
        {"template file",
         [](TqlrReport& a) {
             // Every run writes to this same file, so each one overwrites the last.
             const std::string file = (tectest::ScratchDir("names-held-once") / "t.qlr").string();
             a.SaveToFile(file);
             auto back = SilentReport();
             back->LoadFromFile(file);
             return Dump(*back);
         }},
        {"stream",
         [](TqlrReport& a) {
             rtl::TMemoryStream ms;
             a.SaveToStream(ms);
             ms.SetPosition(0);
             auto back = SilentReport();
             back->LoadFromStream(ms);
             return Dump(*back);
         }},
        {"form data",
         [](TqlrReport& a) {
             rtl::TMemoryStream ms;
             rtl::WriteComponentToStream(ms, &a);
             ms.SetPosition(0);
             auto back = SilentReport();
             rtl::ReadComponentFromStream(ms, back.get());
             return Dump(*back);
         }},
        {"prepare",
         [](TqlrReport& a) {
             // A prepare changes A itself. Dump leaves out the Data page that the prepare adds, so
             // the result stays comparable with held.
             EXPECT_TRUE(a.PrepareReport());
             return Dump(a);
         }},
    };
    return writers;
}

} // namespace

TEST(NamesHeldOnce, AnEntryBroughtInTakesNoHeldNameAndEveryWriterGivesItBack)
{
    for (const Entry& entry : Entries())
        for (const Writer& writer : Writers()) {
            SCOPED_TRACE(std::string(entry.what) + " / " + writer.what);
            Reports r;
            // Taken before the bring, so that a refused entry can be shown to leave A exactly as
            // it was.
            const std::string before = Dump(*r.a);
            std::string refusal;
            try {
                entry.bring(r);
            } catch (const rtl::Exception& e) {
                refusal = e.Message();
            }
            // The settle steps run whether or not bring threw, so no loose item is left without a
            // decision.
            for (auto& step : r.settle) step();
            if (entry.refused) {
                // Decided by whether the entry's description mentions "style"; the data set entry
                // supplies its own words instead.
                const bool isObject = std::string(entry.what).find("style") == std::string::npos;
                if (!entry.words.empty()) {
                    EXPECT_EQ(refusal, entry.words);
                } else {
                    // Objects are refused in the resource text named prDupl, and styles with the
                    // literal "Duplicate name".
                    EXPECT_EQ(refusal, isObject ? GetResources().Get("prDupl") : "Duplicate name");
                }
                EXPECT_EQ(Dump(*r.a), before) << "a refused entry changes nothing";
                EXPECT_TRUE(r.stillThere()) << "a refused entry stays where it was";
            } else {
                EXPECT_EQ(refusal, "");
            }
            // Taken after the bring, so an accepted entry is part of what each writer must give
            // back.
            const std::string held = Dump(*r.a);
            EXPECT_EQ(writer.roundTrip(*r.a), held);
        }
}

// A listed data set renamed to a user name another listed one holds would
// read back as that one: every writer refuses the list, a template file
// written earlier is kept.
TEST(NamesHeldOnce, EveryWriterRefusesTwoListedDataSetsOfOneUserName)
{
    Reports r;
    TqlrUserDataSet first(nullptr), second(nullptr);
    first.SetUserName("Same");
    second.SetUserName("Other");
    r.a->DataSets()->Add(&first);
    r.a->DataSets()->Add(&second);
    const std::string file = (tectest::ScratchDir("names-held-once") / "datasets.qlr").string();
    // The first save succeeds because "Same" and "Other" differ; earlier keeps the bytes of that
    // file.
    r.a->SaveToFile(file);
    rtl::TMemoryStream earlier;
    earlier.LoadFromFile(file);
    // The clash arises from a rename after both were listed, so Add never got the chance to refuse
    // it. "same" matches "Same" with case ignored.
    second.SetUserName("same");

    const std::string words = DuplicateDataSetMessage("same");
    auto refusal = [](const std::function<void()>& write) {
        try {
            write();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        // A write that does not throw returns "written", so the comparison fails with a readable
        // value.
        return std::string("written");
    };
    EXPECT_EQ(refusal([&] { r.a->SaveToFile(file); }), words) << "template file";
    rtl::TMemoryStream kept;
    kept.LoadFromFile(file);
    // A byte-for-byte comparison shows that the refused save left the earlier file untouched.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.Memory()), kept.Size()),
              std::string(reinterpret_cast<const char*>(earlier.Memory()), earlier.Size()));
    rtl::TMemoryStream ms;
    EXPECT_EQ(refusal([&] { r.a->SaveToStream(ms); }), words) << "stream";
    // ms is reused after the refused stream write; only the refusal words are checked here.
    EXPECT_EQ(refusal([&] { rtl::WriteComponentToStream(ms, r.a.get()); }), words) << "form data";
}
