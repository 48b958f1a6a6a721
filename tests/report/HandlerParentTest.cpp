// A parent read through OnLoadTemplate gets the checks a parent named by
// its file gets: a handler that reads nothing leaves the parent missing,
// and a chain the handler leads back to the report's own file is refused
// wherever it would be made.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;

namespace {

// What the handler does when asked for the parent name "p"; any other
// name is read from the store's file of that name.
enum class StoreAnswer { MissingFile, Nothing, Raises, File, Stream, OwnFile, Heir };

const char* AnswerName(StoreAnswer a)
{
    switch (a) {
    case StoreAnswer::MissingFile: return "loads a file missing from the store";
    case StoreAnswer::Nothing: return "loads nothing";
    case StoreAnswer::Raises: return "raises";
    case StoreAnswer::File: return "loads a template file";
    case StoreAnswer::Stream: return "loads a template from a memory stream";
    case StoreAnswer::OwnFile: return "loads the report's own file";
    case StoreAnswer::Heir: return "loads the report's heir";
    }
    return "";
}

// The store: a.xml (BuildOwn), b.xml inheriting "a" with its own memo
// BOwn, t.xml (TPage > TB > TMemo "template"), heir.xml inheriting "p"
// read as t.xml, TMemo changed and its own memo HOwn.
struct TemplateStore {
    TempFolder dir;
    StoreAnswer answer = StoreAnswer::File;
    std::string own;   // the file "p" stands for under OwnFile

    TemplateStore()
    {
        TqlrReport a(nullptr);
        BuildOwn(a);
        a.SaveToFile(dir.Path + "a.xml");
        TqlrReport t(nullptr);
        auto* page = new TqlrReportPage(&t);
        page->SetName("TPage");
        auto* band = new TqlrMasterData(page);
        band->SetName("TB");
        AddMemo(band, "TMemo", "template");
        t.SaveToFile(dir.Path + "t.xml");

        TqlrReport b(nullptr);
        Arm(b).SetParentReport("a");
        AddMemo(b.FindObject("MasterData1"), "BOwn", "b's own");
        b.SaveToFile(dir.Path + "b.xml");
        TqlrReport heir(nullptr);
        Arm(heir).SetParentReport("p");
        dynamic_cast<TqlrMemoView*>(heir.FindObject("TMemo"))->SetText("heir's change");
        AddMemo(heir.FindObject("TB"), "HOwn", "heir's own");
        heir.SaveToFile(dir.Path + "heir.xml");
    }

    TqlrReport& Arm(TqlrReport& r)
    {
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        r.OnLoadTemplate = [this](TqlrReport* report, const std::string& name) { Load(*report, name); };
        return r;
    }

    void Load(TqlrReport& report, const std::string& name)
    {
        if (name != "p") {
            report.LoadFromFile(dir.Path + name + ".xml");
            return;
        }
        switch (answer) {
        case StoreAnswer::MissingFile: report.LoadFromFile(dir.Path + "gone.xml"); break;
        case StoreAnswer::Nothing: break;
        case StoreAnswer::Raises: throw rtl::Exception("the store is offline");
        case StoreAnswer::File: report.LoadFromFile(dir.Path + "t.xml"); break;
        case StoreAnswer::Stream: {
            rtl::TStringStream in(rtl::ReadFileBytes(dir.Path + "t.xml"));
            report.LoadFromStream(in);
            break;
        }
        case StoreAnswer::OwnFile: report.LoadFromFile(dir.Path + own); break;
        case StoreAnswer::Heir: report.LoadFromFile(dir.Path + "b.xml"); break;
        }
    }

    // Every file of the store reads back whole, its chain included.
    void ExpectReadable()
    {
        answer = StoreAnswer::File;
        for (const char* file : {"a.xml", "b.xml", "heir.xml"}) {
            TqlrReport back(nullptr);
            Arm(back).LoadFromFile(dir.Path + file);
            EXPECT_EQ(back.Errors()->Count(), 0) << file << ": " << back.Errors()->Text();
            EXPECT_EQ(TextOf(back, file[0] == 'h' ? "TMemo" : "Memo9"), file[0] == 'h' ? "heir's change" : "mine") << file;
        }
    }
};

// Names, inherited marks and texts of the report's objects.
std::string ObjectsOf(TqlrReport& r)
{
    std::string s;
    for (TqlrComponent* c : r.AllObjects()) s += c->Name() + (c->IsAncestor() ? "^" : "") + "=" + TextOf(r, c->Name()) + ";";
    return s;
}

std::string RefusalOf(TqlrReport& r, const std::string& file)
{
    try {
        r.SaveToFile(file);
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

bool HasError(TqlrReport& r, const std::string& text) { return r.Errors()->Text().find(text) != std::string::npos; }

} // namespace

// heir.xml opened while the handler answers its parent name "p": a parent
// not read leaves the heir unread (every save refused, naming "p", the
// file kept), as a missing file does.
TEST(HandlerParent, AnHeirOpenedWithoutItsParentIsUnread)
{
    const struct {
        StoreAnswer Answer;
        bool Read;
    } cases[] = {
        {StoreAnswer::MissingFile, false}, {StoreAnswer::Nothing, false}, {StoreAnswer::Raises, false},
        {StoreAnswer::OwnFile, false},     {StoreAnswer::File, true},     {StoreAnswer::Stream, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AnswerName(c.Answer));
        TemplateStore store;
        store.answer = c.Answer;
        store.own = "heir.xml";
        const std::string file = store.dir.Path + "heir.xml", saved = rtl::ReadFileBytes(file);
        TqlrReport r(nullptr);
        try {
            store.Arm(r).LoadFromFile(file);
        } catch (const rtl::Exception&) {
            // the handler's raise
        }
        // The handler's answer the heir itself: its parent is read, and that
        // parent's chain leads back, so the heir is refused whole.
        if (c.Answer == StoreAnswer::OwnFile) {
            EXPECT_FALSE(r.ParentObjectsUnread());
            EXPECT_EQ(r.FindObject("HOwn"), nullptr);
            EXPECT_TRUE(HasError(r, "Circular inheritance: p")) << r.Errors()->Text();
            continue;
        }
        EXPECT_EQ(r.ParentObjectsUnread(), !c.Read) << r.Errors()->Text();
        if (c.Read) {
            EXPECT_EQ(TextOf(r, "TMemo"), "heir's change");
            EXPECT_EQ(TextOf(r, "HOwn"), "heir's own");
            continue;
        }
        if (c.Answer == StoreAnswer::MissingFile || c.Answer == StoreAnswer::Nothing) {
            EXPECT_TRUE(HasError(r, "Parent report not found: p")) << r.Errors()->Text();
        }
        EXPECT_NE(RefusalOf(r, file).find("\"p\""), std::string::npos);
        EXPECT_EQ(rtl::ReadFileBytes(file), saved);
        store.ExpectReadable();
    }
}

// a.xml given the parent "p" by SetParentReport or InheritFromTemplate: a
// parent not read, or one leading back to a.xml, leaves the report as it
// was, and a save over a.xml keeps every file of the store readable.
TEST(HandlerParent, AParentNotReadOrLeadingBackIsRefusedWhereSet)
{
    enum class Outcome { Read, Missing, Raised, Circular };
    const struct {
        StoreAnswer Answer;
        Outcome Expected;
    } cases[] = {
        {StoreAnswer::MissingFile, Outcome::Missing}, {StoreAnswer::Nothing, Outcome::Missing},
        {StoreAnswer::Raises, Outcome::Raised},       {StoreAnswer::OwnFile, Outcome::Circular},
        {StoreAnswer::Heir, Outcome::Circular},       {StoreAnswer::File, Outcome::Read},
        {StoreAnswer::Stream, Outcome::Read},
    };
    const struct {
        const char* Name;
        bool (*Give)(TqlrReport&);   // whether the report took the parent
    } ways[] = {
        {"SetParentReport", [](TqlrReport& r) {
             r.SetParentReport("p");
             return r.ParentReportObject() != nullptr;
         }},
        {"InheritFromTemplate", [](TqlrReport& r) { return r.InheritFromTemplate("p", TqlrInheriteMode::imRename); }},
    };
    for (const auto& way : ways)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.Name) + ", the handler " + AnswerName(c.Answer));
            TemplateStore store;
            store.own = "a.xml";
            TqlrReport r(nullptr);
            ASSERT_TRUE(store.Arm(r).LoadFromFile(store.dir.Path + "a.xml"));
            const std::string before = ObjectsOf(r);
            store.answer = c.Answer;
            bool took = false;
            bool raised = false;
            try {
                took = way.Give(r);
            } catch (const rtl::Exception&) {
                raised = true;
            }
            EXPECT_EQ(raised, c.Expected == Outcome::Raised);
            EXPECT_EQ(took, c.Expected == Outcome::Read) << r.Errors()->Text();
            if (c.Expected == Outcome::Read) {
                EXPECT_EQ(TextOf(r, "TMemo"), "template");
                EXPECT_TRUE(r.FindObject("TMemo")->IsAncestor());
                continue;
            }
            EXPECT_EQ(ObjectsOf(r), before);
            if (c.Expected == Outcome::Missing) {
                EXPECT_TRUE(HasError(r, "Parent report not found: p")) << r.Errors()->Text();
            }
            if (c.Expected == Outcome::Circular) {
                EXPECT_TRUE(HasError(r, "Circular inheritance: p")) << r.Errors()->Text();
            }
            EXPECT_EQ(RefusalOf(r, store.dir.Path + "a.xml"), "");
            store.ExpectReadable();
        }
}

// A save that would make the chain the handler read lead back to the file
// saved is refused, the file kept; a chain read from a stream names no
// file, and the heir saves to any file and to a stream.
TEST(HandlerParent, ASaveThatWouldCloseACycleIsRefused)
{
    TemplateStore store;
    const std::string a = rtl::ReadFileBytes(store.dir.Path + "a.xml");
    TqlrReport viaHeir(nullptr);
    store.answer = StoreAnswer::Heir;   // "p" is b.xml, which inherits a.xml
    store.Arm(viaHeir).SetParentReport("p");
    ASSERT_NE(viaHeir.ParentReportObject(), nullptr);
    EXPECT_NE(RefusalOf(viaHeir, store.dir.Path + "a.xml"), "");
    EXPECT_NE(RefusalOf(viaHeir, store.dir.Path + "b.xml"), "");
    EXPECT_EQ(RefusalOf(viaHeir, store.dir.Path + "other.xml"), "");
    EXPECT_EQ(rtl::ReadFileBytes(store.dir.Path + "a.xml"), a);

    TqlrReport viaStream(nullptr);
    store.answer = StoreAnswer::Stream;
    store.Arm(viaStream).SetParentReport("p");
    ASSERT_NE(viaStream.ParentReportObject(), nullptr);
    EXPECT_EQ(RefusalOf(viaStream, store.dir.Path + "other.xml"), "");
    rtl::TMemoryStream out;
    EXPECT_NO_THROW(viaStream.SaveToStream(out));
    EXPECT_GT(out.Size(), 0);
    store.ExpectReadable();
}
