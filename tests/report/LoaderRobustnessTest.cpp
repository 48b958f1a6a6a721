// Damaged report files: templates (with their hex-coded property data) and
// prepared pages are read or refused with rtl::Exception; none crashes,
// hangs or asks for absurd memory, and what was read can be drawn.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "MalformedInputs.h"
#include "TestPaths.h"
#include "PreparedPagesFixture.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"
#include "report/qlrXML.h"
#include "report/qlrXMLSerializer.h"

TEC_LIMIT_ALLOCATIONS()

using namespace qlr;

namespace {

// Attribute values replaced by numbers out of range, empty and odd texts
// (the XML reader, fuzzed on its own, lets these through); at most limit
// attributes, spread over the file.
std::vector<MalformedCase> AttributeVariants(const std::string& valid, std::size_t limit)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t at = valid.find("=\""); at != std::string::npos; at = valid.find("=\"", at + 2)) {
        const std::size_t end = valid.find('"', at + 2);
        if (end == std::string::npos) break;
        spans.emplace_back(at + 2, end);
    }
    std::vector<MalformedCase> out;
    const std::size_t step = std::max<std::size_t>(1, spans.size() / limit);
    for (std::size_t k = 0; k < spans.size(); k += step) {
        const auto [from, to] = spans[k];
        for (const char* v : {"", "-1", "0", "1e308", "-1e308", "nan", "2147483648", "-2147483648", "zz", "0F0"}) {
            std::string f = valid;
            f.replace(from, to - from, v);
            out.push_back({"attribute " + std::to_string(k) + " = '" + v + "'", f});
        }
    }
    return out;
}

// Hex property data with bytes changed and cut: every byte of its start
// (names, types and counts), then bytes spread over the rest.
std::vector<MalformedCase> PropDataVariants(const std::string& valid)
{
    std::vector<MalformedCase> out;
    for (std::size_t at = valid.find("PropData=\""); at != std::string::npos;
         at = valid.find("PropData=\"", at + 10)) {
        const std::size_t from = at + 10, to = valid.find('"', from), bytes = (to - from) / 2;
        if (bytes < 2) continue;
        std::vector<std::size_t> positions;
        for (std::size_t k = 0; k < bytes && k < 32; ++k) positions.push_back(k);
        for (std::size_t k = 32; k < bytes; k += std::max<std::size_t>(1, bytes / 32)) positions.push_back(k);
        for (std::size_t k : positions)
            for (const char* v : {"FF", "7F", "00", "80"}) {
                std::string f = valid;
                f.replace(from + 2 * k, 2, v);
                out.push_back({"PropData at " + std::to_string(at) + " byte " + std::to_string(k) + " = " + v, f});
            }
        for (std::size_t cut : {std::size_t{1}, bytes / 2, bytes - 1}) {
            std::string f = valid;
            f.erase(from + 2 * cut, 2 * (bytes - cut));
            out.push_back({"PropData at " + std::to_string(at) + " cut at " + std::to_string(cut), f});
        }
    }
    return out;
}

void Draw(TqlrPreviewPages* pages)
{
    gui::TBitmap bmp(60, 80, gui::TPixelFormat::pf24bit);
    for (int i = 0; i < pages->GetCount() && i < 5; ++i) {
        pages->GetPage(i);
        pages->DrawPage(i, bmp.Canvas(), 0.1L, 0.1L, 0, 0);
    }
}

void LoadTemplate(const std::string& bytes)
{
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    rtl::TStringStream s(bytes);
    report.LoadFromStream(s);
    rtl::TStringStream out;
    report.SaveToStream(out);
}

void LoadPrepared(const std::string& bytes, bool partial)
{
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
    rtl::TStringStream s(bytes);
    pages->LoadFromStream(s, partial);
    Draw(pages);
}

} // namespace

TEST(LoaderRobustness, ReportTemplates)
{
    for (const std::string& file : {std::string(TEST_DATA_DIR "/template.xml"),
                                    std::string(TEST_DATA_DIR "/LocationTableTemplate.xml"),
                                    std::string(TEC_SOURCE_DIR "/app/reports/LocationTable.xml")}) {
        SCOPED_TRACE(file);
        const std::string valid = tectest::ReadText(file);
        ASSERT_FALSE(valid.empty());
        for (const auto& c : MalformedVariants(valid)) ExpectReadsOrRaises(c, LoadTemplate);
        for (const auto& c : AttributeVariants(valid, 20)) ExpectReadsOrRaises(c, LoadTemplate);
        for (const auto& c : PropDataVariants(valid)) ExpectReadsOrRaises(c, LoadTemplate);
    }
}

TEST(LoaderRobustness, PreparedPages)
{
    qlrtest::PagesFixture f;
    auto* picture = new TqlrPictureView(f.Page);
    picture->SetName("Picture1");
    picture->SetBounds(300, 100, 40, 30);
    gui::TBitmap bmp(4, 3);
    picture->Picture()->SetGraphic(&bmp);
    f.Pages->Initialize();
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < 2; ++i) {
        f.Pages->AddPage(f.Page);
        f.Memo->SetText("Page " + std::to_string(i + 1));
        f.Pages->AddObject(f.Band);
        if (i == 1) f.Pages->AddObject(picture);
        f.Pages->AddAnchor("a" + std::to_string(i));
        f.Pages->Outline()->LevelRoot();
        f.Pages->Outline()->AddItem("Chapter", 10 * i);
    }
    f.Pages->Finish();
    rtl::TMemoryStream ms;
    f.Pages->SaveToStream(ms);
    const std::string saved(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));

    for (const std::string& valid : {saved, tectest::ReadText(TEST_DATA_DIR "/prepared_two_objects.xml")})
        for (bool partial : {false, true}) {
            SCOPED_TRACE(partial ? "partial" : "whole");
            auto load = [partial](const std::string& b) { LoadPrepared(b, partial); };
            for (const auto& c : MalformedVariants(valid)) ExpectReadsOrRaises(c, load);
            for (const auto& c : AttributeVariants(valid, 60)) ExpectReadsOrRaises(c, load);
        }
}

namespace {

std::string Nested(int depth, const std::string& name)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
    text.reserve(text.size() + static_cast<std::size_t>(depth) * (2 * name.size() + 5));
    for (int i = 0; i < depth; ++i) text += "<" + name + ">";
    for (int i = 0; i < depth; ++i) text += "</" + name + ">";
    return text;
}

std::string Repeated(const std::string& unit, std::size_t count)
{
    std::string out;
    out.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

std::string ErrorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return "";
}

} // namespace

// Reading, writing and freeing never recurse deeper than a document may
// nest: 200,000 levels are refused with the reader's own error and the
// document keeps what it held; the deepest allowed tree reads and writes.
TEST(LoaderRobustness, DeepNestingIsRefusedAndNeverOverflowsTheStack)
{
    TqlrXMLDocument doc;
    rtl::TStringStream small("<?xml version=\"1.0\"?><kept a=\"1\"><child/></kept>");
    doc.LoadFromStream(small);
    for (const int depth : {kXMLMaxDepth + 1, 200000}) {
        SCOPED_TRACE(depth);
        rtl::TStringStream deep(Nested(depth, "a"));
        EXPECT_EQ(ErrorOf([&] { doc.LoadFromStream(deep); }), kXMLTooDeepMessage);
        EXPECT_EQ(doc.Root()->Name(), "kept");
        EXPECT_EQ(doc.Root()->Count(), 1);
    }
    rtl::TStringStream deepest(Nested(kXMLMaxDepth, "a"));
    doc.LoadFromStream(deepest);
    rtl::TStringStream written;
    doc.SaveToStream(written);
    TqlrXMLDocument back;
    written.SetPosition(0);
    back.LoadFromStream(written);
    int depth = 1;
    for (TqlrXMLItem* item = back.Root(); item->Count() > 0; item = item->Items(0)) ++depth;
    EXPECT_EQ(depth, kXMLMaxDepth);

    // A tree built in memory deeper than that is refused by the writer and
    // freed without recursion.
    auto built = std::make_unique<TqlrXMLDocument>();
    TqlrXMLItem* item = built->Root();
    item->SetName("a");
    for (int i = 0; i < 200000; ++i) {
        item = item->Add();
        item->SetName("a");
    }
    rtl::TStringStream out;
    EXPECT_EQ(ErrorOf([&] { built->SaveToStream(out); }), kXMLTooDeepMessage);
    built.reset();

    // A template nested as deep: the error is listed, nothing crashes.
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    rtl::TStringStream deepTemplate(Nested(200000, "TqlrMemoView"));
    report.LoadFromStream(deepTemplate);
    EXPECT_GE(report.Errors()->IndexOf(kXMLTooDeepMessage + " (line 1)"), 0) << report.Errors()->Text();
}

// A broken declaration is the reader's own error, not a range error of the
// standard library.
TEST(LoaderRobustness, BrokenDeclarationIsInvalidFormat)
{
    for (const char* text : {"<?xml version=>", "<?xml version=><a/>", "<?xml version=\"><a/>", "<?xml version=1.0?><a/>"}) {
        SCOPED_TRACE(text);
        TqlrXMLDocument doc;
        rtl::TStringStream s(text);
        EXPECT_EQ(ErrorOf([&] { doc.LoadFromStream(s); }), "Invalid file format");
    }
}

// The report element of a prepared-report file sets the four settings it is
// written with and nothing else: no objects, no other property.
TEST(LoaderRobustness, PreparedReportElementSetsOnlyItsFourSettings)
{
    qlrtest::PagesFixture f;
    f.Report.ReportOptions()->Name = "Prepared";
    f.Report.PreviewOptions()->OutlineWidth = 222;
    f.Pages->Initialize();
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    f.Pages->Finish();
    rtl::TMemoryStream ms;
    f.Pages->SaveToStream(ms);
    std::string text(reinterpret_cast<const char*>(ms.Memory()), static_cast<std::size_t>(ms.Size()));
    const std::size_t at = text.find("<report><TqlrReport ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::size_t end = text.find("/></report>", at);
    ASSERT_NE(end, std::string::npos) << text;
    text.replace(end, 11, "><TqlrReportPage Name=\"Injected\"/></TqlrReport></report>");
    text.insert(at + 20, "ReportOptions.Author=\"Mallory\" EngineOptions.DoublePass=\"True\" ");

    qlrtest::PagesFixture g;
    g.Report.ReportOptions()->Name = "Other";
    const std::size_t objects = g.Report.AllObjects().size();
    rtl::TStringStream in(text);
    g.Pages->LoadFromStream(in, false);
    EXPECT_EQ(g.Pages->GetCount(), 1);
    EXPECT_EQ(g.Report.ReportOptions()->Name, "Prepared");
    EXPECT_EQ(g.Report.PreviewOptions()->OutlineWidth, 222);
    EXPECT_EQ(g.Report.ReportOptions()->Author, "");
    EXPECT_FALSE(g.Report.EngineOptions()->DoublePass);
    EXPECT_EQ(g.Report.FindObject("Injected"), nullptr);
    EXPECT_EQ(g.Report.AllObjects().size(), objects);
}

// A damaged template loaded over a sound one leaves it whole, through a
// stream and through a file, and says what was wrong.
TEST(LoaderRobustness, DamagedTemplateOverASoundOneLeavesItWhole)
{
    qlrtest::PagesFixture f;
    rtl::TStringStream saved;
    f.Report.SaveToStream(saved);
    const std::string good = saved.DataString();
    saved.SetPosition(0);
    f.Report.LoadFromStream(saved);
    const std::size_t objects = f.Report.AllObjects().size();
    ASSERT_GT(objects, 2u);
    const auto dir = tectest::ScratchDir("report-damaged-over-sound");
    const std::string goodFile = (dir / "good.xml").string(), badFile = (dir / "bad.xml").string();
    struct Case {
        std::string name;
        std::string text, error;
    };
    std::vector<Case> cases = {
        {"cut off", good.substr(0, good.find("<TqlrMemoView")), kCutOffMessage},
        {"cut in a tag", good.substr(0, good.find("<TqlrMemoView") + 8), "Invalid file format"},
        {"too deep", Nested(200000, "TqlrReport"), kXMLTooDeepMessage + " (line 1)"},
        // Well-formed documents of another kind.
        {"variables file", "<?xml version=\"1.0\"?><variables><item Name=\"Title\" Value=\"x\"/></variables>",
         "Not a report template: the document is \"variables\""},
        {"prepared report", "<?xml version=\"1.0\"?><preparedreport><previewpages/></preparedreport>",
         "Not a report template: the document is \"preparedreport\""},
        {"a page alone", "<?xml version=\"1.0\"?><TqlrReportPage Name=\"P\"/>",
         "Not a report template: the document is \"TqlrReportPage\""},
        {"html", "<?xml version=\"1.0\"?><html><body>hi</body></html>", "Not a report template: the document is \"html\""},
    };
    // A reference to no character, or an unknown entity, in a name or a
    // text: refused as the variables and style readers refuse it, never
    // raised from the load.
    const std::string name = "Name=\"Memo1\"";
    ASSERT_NE(good.find(name), std::string::npos);
    for (const char* reference :
         {"&#xD800;", "&#x41;", "&#;", "&#99999999999;", "&#-5;", "&#55296;", "&#1114112;", "&nbsp;"}) {
        for (const std::string& at : {std::string("Name=\"Memo1"), name + " Text=\"a"}) {
            std::string text = good;
            text.replace(text.find(name), name.size(), at + reference + "\"");
            cases.push_back({at + reference, text, kBadReferenceMessage});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rtl::TStringStream bad(c.text);
        f.Report.LoadFromStream(bad);
        EXPECT_EQ(f.Report.AllObjects().size(), objects);
        EXPECT_NE(f.Report.FindObject("Memo1"), nullptr);
        EXPECT_EQ(f.Report.ReportOptions()->Name, "Fixture");
        EXPECT_EQ(f.Report.Errors()->Text().find(c.error), 0u) << f.Report.Errors()->Text();

        std::ofstream(goodFile, std::ios::binary) << good;
        std::ofstream(badFile, std::ios::binary) << c.text;
        ASSERT_TRUE(f.Report.LoadFromFile(goodFile));
        ASSERT_TRUE(f.Report.LoadFromFile(badFile));
        EXPECT_EQ(f.Report.AllObjects().size(), objects);
        EXPECT_EQ(f.Report.FileName(), goodFile);
    }
    // An empty report refuses a document of another kind too, and takes
    // no file name from it (a later save would overwrite that file).
    {
        TqlrReport empty(nullptr);
        empty.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(empty.Objects().empty());
        std::ofstream(badFile, std::ios::binary) << cases[3].text;
        ASSERT_TRUE(empty.LoadFromFile(badFile));
        EXPECT_EQ(empty.FileName(), "");
        EXPECT_EQ(empty.Errors()->Text().find("Not a report template"), 0u) << empty.Errors()->Text();
    }
    // A sound text still replaces the template.
    rtl::TStringStream other("<?xml version=\"1.0\"?><TqlrReport><TqlrReportPage Name=\"Only\"/></TqlrReport>");
    f.Report.LoadFromStream(other);
    EXPECT_EQ(f.Report.Errors()->Count(), 0) << f.Report.Errors()->Text();
    EXPECT_NE(f.Report.FindObject("Only"), nullptr);
    EXPECT_EQ(f.Report.FindObject("Memo1"), nullptr);
}

namespace {

// Page1 > Band1 > Memo1, MemoX; Page1 > Band2 > MemoY; Page2 > Band3 > MemoZ:
// names of one length, so that form data takes a renamed one as written.
void BuildNamedTree(TqlrReport& report)
{
    auto add = [](TqlrComponent* c, const char* name, int top) {
        c->SetName(name);
        if (auto* view = dynamic_cast<TqlrReportComponent*>(c)) view->SetBounds(0, top, 100, 20);
        return c;
    };
    TqlrComponent* page1 = add(new TqlrReportPage(&report), "Page1", 0);
    TqlrComponent* band1 = add(new TqlrMasterData(page1), "Band1", 20);
    add(new TqlrMemoView(band1), "Memo1", 0);
    add(new TqlrMemoView(band1), "MemoX", 0);
    add(new TqlrMemoView(add(new TqlrMasterData(page1), "Band2", 60)), "MemoY", 0);
    TqlrComponent* page2 = add(new TqlrReportPage(&report), "Page2", 0);
    add(new TqlrMemoView(add(new TqlrMasterData(page2), "Band3", 20)), "MemoZ", 0);
}

std::string Tree(TqlrReport& report)
{
    std::string out;
    for (TqlrComponent* c : report.AllObjects())
        out += c->ClassName() + ":" + c->Name() + "@" + (c->Parent() ? c->Parent()->Name() : "-") + " ";
    return out;
}

std::string Renamed(std::string s, const std::string& from, const std::string& to)
{
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

} // namespace

// Two objects of one name (case ignored) in a template file, a stream or
// form data: the reader finds an object by its name and would read the
// second onto the first, one object lost without a word.  Each is refused
// as damaged, naming the object, and the report keeps the template it held.
TEST(LoaderRobustness, TwoObjectsOfOneNameAreRefusedAndTheHeldTemplateKept)
{
    TqlrReport source(nullptr);
    BuildNamedTree(source);
    rtl::TStringStream text;
    source.SaveToStream(text);
    rtl::TMemoryStream form;
    rtl::WriteComponentToStream(form, &source);
    const std::string xml = text.DataString();
    const std::string bytes(reinterpret_cast<const char*>(form.Memory()), static_cast<std::size_t>(form.Size()));
    const std::string file = (tectest::ScratchDir("report-names-twice") / "t.xml").string();
    const std::string held = "<?xml version=\"1.0\"?><TqlrReport><TqlrReportPage Name=\"Kept\"><TqlrMasterData "
                             "Name=\"KeptBand\"><TqlrMemoView Name=\"KeptMemo\"/></TqlrMasterData></TqlrReportPage>"
                             "</TqlrReport>";
    struct Reader {
        const char* what;
        std::string words;
        std::function<std::string(TqlrReport&, const std::string& xml, const std::string& bytes)> read;
    } readers[] = {
        {"template file", "Invalid file format: two objects are named",
         [&](TqlrReport& r, const std::string& x, const std::string&) {
             std::ofstream(file, std::ios::binary) << x;
             r.LoadFromFile(file);
             return r.Errors()->Text();
         }},
        {"stream", "Invalid file format: two objects are named",
         [](TqlrReport& r, const std::string& x, const std::string&) {
             rtl::TStringStream in(x);
             r.LoadFromStream(in);
             return r.Errors()->Text();
         }},
        {"form data", "Invalid stream format: two components are named",
         [](TqlrReport& r, const std::string&, const std::string& b) {
             rtl::TMemoryStream in;
             in.WriteBuffer(b.data(), static_cast<int64_t>(b.size()));
             in.SetPosition(0);
             return ErrorOf([&] { rtl::ReadComponentFromStream(in, &r); });
         }},
    };
    struct Case {
        const char* what;
        const char* from;
        const char* to;
    } cases[] = {
        {"two memos on one band", "MemoX", "Memo1"},
        {"two memos on two bands", "MemoY", "Memo1"},
        {"two memos on two pages", "MemoZ", "Memo1"},
        {"a page named as a memo", "Page2", "Memo1"},
        {"names differing by case", "MemoX", "mEMO1"},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.what);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            TqlrReport r(nullptr);
            r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            rtl::TStringStream kept(held);
            r.LoadFromStream(kept);
            const std::string before = Tree(r);
            ASSERT_NE(before.find("KeptMemo"), std::string::npos) << before;
            const std::string error =
                reader.read(r, Renamed(xml, c.from, c.to), Renamed(bytes, c.from, c.to));
            EXPECT_NE(error.find(reader.words + " \"" + c.to + "\""), std::string::npos) << error;
            EXPECT_EQ(Tree(r), before);
        }
        // The sound text still replaces the template.
        TqlrReport r(nullptr);
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        EXPECT_EQ(reader.read(r, xml, bytes), "");
        const std::string tree = Tree(r);
        for (const char* name : {"Memo1", "MemoX", "MemoY", "Page2", "MemoZ"})
            EXPECT_NE(tree.find(std::string(":") + name + "@"), std::string::npos) << tree;
    }
}

// A tag or comment longer than a document may hold, and more elements than
// one read takes, are refused with the reader's own error while they are
// read, and the document keeps what it held.
TEST(LoaderRobustness, OversizedTagsCommentsAndElementCountsAreRefused)
{
    const std::string head = "<?xml version=\"1.0\"?>";
    const std::string longText(kXMLMaxTagSize + 1, 'n');
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"tag name", head + "<" + longText + "/>", XMLTagTooLargeMessage()},
        {"attribute", head + "<r a=\"" + longText + "\"/>", XMLTagTooLargeMessage()},
        {"comment", head + "<!--" + longText + "--><r/>", XMLTagTooLargeMessage()},
        {"elements", head + "<r>" + Repeated("<a/>", kXMLMaxItems) + "</r>", kXMLTooManyItemsMessage},
    };
    TqlrXMLDocument doc;
    rtl::TStringStream small("<?xml version=\"1.0\"?><kept><child/></kept>");
    doc.LoadFromStream(small);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rtl::TStringStream in(c.text);
        EXPECT_EQ(ErrorOf([&] { doc.LoadFromStream(in); }), c.message);
        EXPECT_EQ(doc.Root()->Name(), "kept");
        EXPECT_EQ(doc.Root()->Count(), 1);
    }
    // The largest of each still reads.
    const std::string longest(kXMLMaxTagSize - 8, 'v');
    rtl::TStringStream fits(head + "<r a=\"" + longest + "\"/>");
    doc.LoadFromStream(fits);
    EXPECT_EQ(doc.Root()->Prop("a").size(), longest.size());
}

// A template or prepared page with more objects than one may hold is
// refused before any object is made: a template over a sound one leaves it
// whole, into an empty report it adds nothing, and a prepared-report file
// is not taken.
TEST(LoaderRobustness, TooManyObjectsAreRefusedBeforeAnyIsMade)
{
    const std::string memos = Repeated("<TqlrMemoView Width=\"10\" Height=\"10\"/>", kMaxComponents);
    const std::string big = "<?xml version=\"1.0\"?><TqlrReport><TqlrReportPage Name=\"Big\"><TqlrMasterData Name=\"M\">" +
                            memos + "</TqlrMasterData></TqlrReportPage></TqlrReport>";
    qlrtest::PagesFixture f;
    const std::size_t objects = f.Report.AllObjects().size();
    rtl::TStringStream over(big);
    f.Report.LoadFromStream(over);
    EXPECT_EQ(f.Report.AllObjects().size(), objects);
    EXPECT_NE(f.Report.FindObject("Memo1"), nullptr);
    EXPECT_GE(f.Report.Errors()->IndexOf(kTooManyObjectsMessage), 0) << f.Report.Errors()->Text();

    TqlrReport empty(nullptr);
    empty.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    rtl::TStringStream into(big);
    empty.LoadFromStream(into);
    EXPECT_EQ(empty.FindObject("Big"), nullptr);
    EXPECT_GE(empty.Errors()->IndexOf(kTooManyObjectsMessage), 0) << empty.Errors()->Text();

    // Fewer objects (the page and band count too, and the data page the
    // read adds) is a template.
    const std::string fits = "<?xml version=\"1.0\"?><TqlrReport><TqlrReportPage Name=\"Big\"><TqlrMasterData Name=\"M\">" +
                             Repeated("<TqlrMemoView Width=\"10\" Height=\"10\"/>", kMaxComponents - 4) +
                             "</TqlrMasterData></TqlrReportPage></TqlrReport>";
    rtl::TStringStream sound(fits);
    empty.LoadFromStream(sound);
    EXPECT_EQ(empty.Errors()->Count(), 0) << empty.Errors()->Text();
    EXPECT_NE(empty.FindObject("Big"), nullptr);

    for (const std::string& page : {"<previewpages><page0>" + Repeated("<m1/>", kMaxComponents) +
                                        "</page0></previewpages>",
                                    "<previewpages/><sourcepages><TqlrReportPage>" + memos +
                                        "</TqlrReportPage></sourcepages>"}) {
        rtl::TStringStream prepared("<?xml version=\"1.0\"?><preparedreport>" + page + "</preparedreport>");
        EXPECT_EQ(ErrorOf([&] { f.Pages->LoadFromStream(prepared, false); }), kTooManyObjectsMessage);
    }
}

// A page's column count makes one position per column: a stored count
// beyond the most a page may have is an error of that attribute, and the
// template still loads and prepares.
TEST(LoaderRobustness, PageColumnsBeyondTheLimitAreAnError)
{
    for (const char* columns : {"2147483647", "1001"}) {
        SCOPED_TRACE(columns);
        TqlrReport report(nullptr);
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        rtl::TStringStream in(std::string("<?xml version=\"1.0\"?><TqlrReport><TqlrReportPage Name=\"P\" Columns=\"") +
                              columns + "\"/></TqlrReport>");
        report.LoadFromStream(in);
        auto* page = dynamic_cast<TqlrReportPage*>(report.FindObject("P"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Columns(), 0);
        EXPECT_EQ(page->ColumnPositions()->Count(), 0);
        EXPECT_NE(report.Errors()->Text().find("at most 1000 columns"), std::string::npos) << report.Errors()->Text();
    }
    TqlrReportPage page(nullptr);
    page.SetColumns(TqlrReportPage::kMaxPageColumns);
    EXPECT_EQ(page.ColumnPositions()->Count(), TqlrReportPage::kMaxPageColumns);
}

// A data band stored with the largest column count steps through its
// columns without overflowing: each row goes to a column from 1 on.
TEST(LoaderRobustness, LargestBandColumnCountPrepares)
{
    TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    rtl::TStringStream in(
        "<?xml version=\"1.0\"?><TqlrReport><TqlrReportPage Name=\"P\" PaperWidth=\"210\" PaperHeight=\"297\""
        " PaperSize=\"9\"><TqlrMasterData Name=\"M\" Left=\"0\" Top=\"40\" Width=\"700\" Height=\"20\" RowCount=\"5\""
        " ColumnWidth=\"100\" ColumnGap=\"5\" Columns=\"2147483647\"><TqlrMemoView Name=\"A\" Width=\"100\" Height=\"20\""
        " Text=\"[Line#]\"/></TqlrMasterData></TqlrReportPage></TqlrReport>");
    report.LoadFromStream(in);
    ASSERT_EQ(report.Errors()->Count(), 0) << report.Errors()->Text();
    std::vector<int> columns;
    report.OnBeforePrint = [&](TqlrReportComponent* c) {
        if (auto* band = dynamic_cast<TqlrDataBand*>(c)) columns.push_back(band->CurColumn());
    };
    // The band as the run left it, not reloaded.
    report.EngineOptions()->DestroyForms = false;
    report.PrepareReport();
    ASSERT_FALSE(columns.empty());
    for (int column : columns) EXPECT_GE(column, 1);
    auto* band = dynamic_cast<TqlrDataBand*>(report.FindObject("M"));
    ASSERT_NE(band, nullptr);
    EXPECT_GE(band->CurColumn(), 1);
}
