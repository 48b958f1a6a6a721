// Prepared-report files: the document written for a small page against a
// golden file, and a three-page report with outline, anchors, logical page
// numbers, a picture and the report attributes saved and read back.  Also
// the preview's editing of pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "GrowthFactor.h"
#include "PreparedPagesFixture.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "report/qlrDMPClass.h"
#include "report/qlrEngine.h"
#include "report/qlrXMLSerializer.h"

namespace prepared_file_test {

using namespace qlr;
using qlrtest::PagesFixture;
using qlrtest::Saved;

namespace {

void Load(TqlrPreviewPages* pages, const std::string& text, bool partial = false)
{
    rtl::TMemoryStream ms;
    ms.Write(text.data(), static_cast<int64_t>(text.size()));
    ms.SetPosition(0);
    pages->LoadFromStream(ms, partial);
}

std::string ReadFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TqlrMemoView* MemoAt(TqlrComponent* parent, std::size_t i)
{
    return dynamic_cast<TqlrMemoView*>(parent->Objects().at(i));
}

} // namespace

// One page, two memos straight on the page: the whole file by hand.
TEST(PreparedFile, TwoObjectPageMatchesTheGoldenFile)
{
    TqlrReport report(nullptr);
    auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
    report.ReportOptions()->Name = "Two & one";
    report.PreviewOptions()->OutlineVisible = true;
    report.PreviewOptions()->OutlineWidth = 150;
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    page->SetPaperSize(9);
    auto* a = new TqlrMemoView(page);
    a->SetName("Memo1");
    a->SetBounds(10, 20, 100, 18);
    a->SetText("Title");
    auto* b = new TqlrMemoView(page);
    b->SetName("Memo2");
    b->SetBounds(10, 50, 100, 18);
    pages->AddSourcePage(page);
    pages->AddPage(page);
    a->SetText("Eclipse <1>");
    pages->AddObject(a);
    b->SetTop(60);
    pages->AddObject(b);
    pages->Finish();

    const std::string saved = Saved(pages);
    EXPECT_EQ(saved, ReadFile(TEST_DATA_DIR "/prepared_two_objects.xml")) << saved;
}

TEST(PreparedFile, ThreePagesSurviveSavingAndLoading)
{
    PagesFixture f;
    f.Report.ReportOptions()->Name = "Eclipses \"2026\"";
    f.Report.PreviewOptions()->OutlineVisible = true;
    f.Report.PreviewOptions()->OutlineWidth = 200;
    f.Report.SetDotMatrixReport(false);
    auto* picture = new TqlrPictureView(f.Page);
    picture->SetName("Picture1");
    picture->SetBounds(300, 100, 40, 30);
    gui::TBitmap bmp(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 12; ++x) bmp.ScanLine(y)[x] = static_cast<uint8_t>(20 * y + x);
    picture->Picture()->SetGraphic(&bmp);

    f.Pages->Initialize();
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < 3; ++i) {
        f.Pages->AddPage(f.Page);
        f.Memo->SetText("Page " + std::to_string(i + 1));
        f.Pages->AddObject(f.Band);
        if (i == 1) f.Pages->AddObject(picture);
        f.Engine->CurY = 100 + i;
        f.Pages->AddAnchor("a" + std::to_string(i));
        f.Pages->Outline()->LevelRoot();
        f.Pages->Outline()->AddItem("Chapter " + std::to_string(i + 1), 10 * i);
        f.Pages->Outline()->AddItem("Section", 5);
    }
    f.Pages->ResetLogicalPageNumber();
    f.Pages->Finish();
    ASSERT_EQ(f.Pages->PictureCache().Count(), 1);
    const std::string first = Saved(f.Pages);
    EXPECT_EQ(first.find('\n'), std::string::npos);    // one line

    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "partial" : "whole");
        TqlrReport other(nullptr);
        auto* pages = dynamic_cast<TqlrPreviewPages*>(other.PreviewPages());
        Load(pages, first, partial);
        EXPECT_EQ(other.ReportOptions()->Name, "Eclipses \"2026\"");
        EXPECT_TRUE(other.PreviewOptions()->OutlineVisible);
        EXPECT_EQ(other.PreviewOptions()->OutlineWidth, 200);
        ASSERT_EQ(pages->GetCount(), 3);
        for (int i = 0; i < 3; ++i) {
            TqlrReportPage* page = pages->GetPage(i);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(MemoAt(page->Objects().at(0), 0)->Text(), "Page " + std::to_string(i + 1));
            EXPECT_EQ(MemoAt(page->Objects().at(0), 1)->Text(), "second");
        }
        auto* pic = dynamic_cast<TqlrPictureView*>(pages->GetPage(1)->Objects().at(1));
        ASSERT_NE(pic, nullptr);
        ASSERT_NE(pic->Picture()->Graphic(), nullptr);
        EXPECT_EQ(pic->Picture()->Graphic()->Width(), 4);
        EXPECT_EQ(pic->Picture()->Bitmap()->ScanLine(2)[5], 45);
        EXPECT_EQ(pages->GetAnchorPage("a2"), 3);
        EXPECT_EQ(pages->FindAnchor("a1")->Prop("top"), "101");
        pages->Outline()->LevelRoot();
        EXPECT_EQ(pages->Outline()->GetCount(), 3);
        std::string text;
        int page = 0, top = 0;
        pages->Outline()->GetItem(2, text, page, top);
        EXPECT_EQ(text, "Chapter 3");
        EXPECT_EQ(page, 2);
        EXPECT_EQ(top, 20);
        pages->CurPage = 1;
        EXPECT_EQ(pages->GetLogicalPageNo(), 2);
        EXPECT_EQ(pages->GetLogicalTotalPages(), 3);
        // Saved again, the file is the same.
        EXPECT_EQ(Saved(pages), first);
    }
}

// A view with a font of its own keeps it and ParentFont off on the rebuilt
// page, after saving and loading, after its page is written back whole or
// taken into another report, whether its class publishes its font (a memo)
// or not (shape, line, picture, dot-matrix line), and whether it has a
// source object or was added to the page without one.
TEST(PreparedFile, ViewsKeepTheirOwnFont)
{
    const struct {
        const char* name;
        std::function<TqlrView*(TqlrComponent*)> make;
    } views[] = {
        {"Memo9", [](TqlrComponent* p) { return new TqlrMemoView(p); }},
        {"Shape1", [](TqlrComponent* p) { return new TqlrShapeView(p); }},
        {"Line1", [](TqlrComponent* p) { return new TqlrLineView(p); }},
        {"Picture1", [](TqlrComponent* p) { return new TqlrPictureView(p); }},
        {"DMPLine1", [](TqlrComponent* p) { return new TqlrDMPLineView(p); }},
    };
    for (const auto& view : views)
        for (bool sourced : {true, false}) {
            SCOPED_TRACE(std::string(view.name) + (sourced ? " with a source" : " without a source"));
            PagesFixture f;
            f.Pages->Initialize();
            auto addView = [&] {
                TqlrView* v = view.make(f.Band);
                v->SetName(view.name);
                v->SetBounds(400, 5, 50, 20);
                v->Font()->SetName("Courier New");
                v->Font()->SetSize(14);
                ASSERT_FALSE(v->ParentFont());
            };
            if (sourced) addView();
            f.Pages->AddSourcePage(f.Page);
            if (!sourced) addView();
            f.Pages->AddPage(f.Page);
            f.Pages->AddObject(f.Band);
            f.Pages->Finish();
            // Found by its place: an object without a source is rebuilt
            // without its name.
            const std::string cls = f.Band->Objects().back()->ClassName();
            const long double left = f.Band->Objects().back()->Left();
            auto expectOwnFont = [&](TqlrPreviewPages* pages) {
                TqlrReportPage* page = pages->GetPage(0);
                ASSERT_NE(page, nullptr);
                TqlrComponent* found = nullptr;
                for (TqlrComponent* c : page->AllObjects())
                    if (c->ClassName() == cls && c->Left() == left) found = c;
                ASSERT_NE(found, nullptr);
                EXPECT_FALSE(found->ParentFont());
                EXPECT_EQ(found->Font()->Name(), "Courier New");
                EXPECT_EQ(found->Font()->Size(), 14);
            };
            {
                SCOPED_TRACE("rebuilt");
                expectOwnFont(f.Pages);
            }
            const std::string saved = Saved(f.Pages);
            for (bool partial : {false, true}) {
                SCOPED_TRACE(partial ? "partial" : "whole");
                TqlrReport other(nullptr);
                auto* pages = dynamic_cast<TqlrPreviewPages*>(other.PreviewPages());
                Load(pages, saved, partial);
                expectOwnFont(pages);
            }
            PagesFixture other;
            other.Pages->Initialize();
            other.Pages->AddFrom(&f.Report);
            f.Pages->ModifyPage(0, f.Pages->GetPage(0));
            for (TqlrPreviewPages* pages : {f.Pages, other.Pages}) {
                SCOPED_TRACE(pages == f.Pages ? "modified" : "added from");
                expectOwnFont(pages);
                TqlrReport reread(nullptr);
                auto* back = dynamic_cast<TqlrPreviewPages*>(reread.PreviewPages());
                Load(back, Saved(pages));
                expectOwnFont(back);
            }
        }
}

// A page of more objects than a prepared report may hold is refused by a
// partial load as by a whole one: when it is rebuilt, with the same message,
// never cut short; nothing of it is added to another report or saved.
TEST(PreparedFile, APartialLoadRefusesAPageOverTheObjectLimitWhenItIsRebuilt)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < 3; ++i) {
        f.Pages->AddPage(f.Page);
        f.Pages->AddObject(f.Band);
    }
    std::string text = Saved(f.Pages);
    // The third page, deferred by a partial load, gets its first memo
    // element over again past the limit.
    const std::size_t deferred = text.find(" ld=\"0\"");
    ASSERT_NE(deferred, std::string::npos);
    const std::size_t close = text.find("/>", deferred), open = text.rfind('<', close);
    const std::string element = text.substr(open, close + 2 - open);
    std::string more;
    for (int i = 0; i < kMaxComponents; ++i) more += element;
    text.insert(open, more);

    TqlrReport whole(nullptr);
    auto* wholePages = dynamic_cast<TqlrPreviewPages*>(whole.PreviewPages());
    try {
        Load(wholePages, text);
        ADD_FAILURE() << "a whole load took the page";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), kTooManyObjectsMessage);
    }

    TqlrReport partial(nullptr);
    auto* pages = dynamic_cast<TqlrPreviewPages*>(partial.PreviewPages());
    Load(pages, text, true);
    ASSERT_EQ(pages->GetCount(), 3);
    ASSERT_NE(pages->GetPage(1), nullptr);
    const int last = 2;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            pages->GetPage(last);
            ADD_FAILURE() << "the page over the limit was rebuilt";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), kTooManyObjectsMessage);
        }
    }
    // Adding the pages fails as a whole: the target keeps its pages,
    // anchors and outline, as its saved document shows.
    PagesFixture into;
    into.Pages->AddSourcePage(into.Page);
    into.Pages->AddPage(into.Page);
    into.Pages->AddObject(into.Band);
    into.Pages->AddAnchor("own");
    const std::string before = Saved(into.Pages);
    EXPECT_THROW(into.Pages->AddFrom(&partial), rtl::Exception);
    EXPECT_EQ(into.Pages->GetCount(), 1);
    EXPECT_EQ(Saved(into.Pages), before);
    EXPECT_THROW(Saved(pages), rtl::Exception);
}

TEST(PreparedFile, FilesAndMissingFiles)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    const std::string name = testing::TempDir() + "prepared_file_test.qlp";
    f.Pages->SaveToFile(name);
    TqlrReport other(nullptr);
    EXPECT_TRUE(other.PreviewPages()->LoadFromFile(name));
    EXPECT_EQ(other.PreviewPages()->GetCount(), 1);
    EXPECT_FALSE(other.PreviewPages()->LoadFromFile(name + ".none"));
    EXPECT_EQ(other.PreviewPages()->GetCount(), 1);
    EXPECT_ANY_THROW(other.PreviewPages()->LoadFromFile(name + ".none", true));
    std::remove(name.c_str());
}

// A damaged or cut-off file, or well-formed XML that is no prepared report:
// the load raises an error naming the file, and the pages shown before stay.
TEST(PreparedFile, ADamagedFileLeavesTheShownPages)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    const std::string whole = Saved(f.Pages);
    const std::string name = testing::TempDir() + "prepared_file_damaged.qlp";
    // Cut off between tags, the text itself is well formed up to the cut.
    const std::string damaged[] = {"not xml <<<", whole.substr(0, whole.size() / 2) + "<page0 <",
                                   "<?xml version=\"1.0\" encoding=\"utf-8\"?><catalogue><star/></catalogue>",
                                   whole.substr(0, whole.rfind("</preparedreport>")),
                                   whole.substr(0, whole.find("</previewpages>")),
                                   whole.substr(0, whole.find("<sourcepages>"))};
    for (const std::string& text : damaged)
        for (bool partial : {false, true}) {
            {
                std::ofstream bad(name, std::ios::binary);
                bad << text;
            }
            rtl::TFileStream in(name, rtl::fmOpenRead);
            EXPECT_THROW(f.Pages->LoadFromStream(in, partial), rtl::Exception) << text;
            EXPECT_EQ(f.Pages->GetCount(), 1) << text;
            try {
                f.Pages->LoadFromFile(name);
                ADD_FAILURE() << "no error for " << text;
            } catch (const rtl::Exception& e) {
                EXPECT_NE(e.Message().find(name), std::string::npos) << e.Message();
            }
            EXPECT_EQ(f.Pages->GetCount(), 1) << text;
        }
    // The pages are still whole: saved again they give the same document.
    EXPECT_EQ(Saved(f.Pages), whole);
    std::remove(name.c_str());
}

// A dictionary entry standing for no object of the source pages (an object
// the page lacks, a page the file lacks, a name of no page) would fail every
// page using it: the load refuses the file naming the entry, and the pages
// shown stay.
TEST(PreparedFile, ADictionaryEntryOfNoObjectIsRefused)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    const std::string whole = Saved(f.Pages);
    const std::size_t dictionary = whole.find("<dictionary>");
    const std::size_t entry = whole.find(" name=\"Page0.", dictionary);
    ASSERT_NE(entry, std::string::npos) << whole;
    const std::size_t nameAt = entry + 7, nameEnd = whole.find('"', nameAt);
    const std::string alias = whole.substr(whole.rfind('<', entry) + 1, entry - whole.rfind('<', entry) - 1);
    const std::string objectName = whole.substr(nameAt + 6, nameEnd - nameAt - 6);
    const struct {
        const char* Case;
        std::string Name;
    } cases[] = {{"no such object", "Page0.NoSuch"},
                 {"no such page", "Page7." + objectName},
                 {"no page", "Page-1." + objectName},
                 {"no dot", objectName},
                 // one object, one entry name: digits only as written
                 {"page with a leading zero", "Page00." + objectName},
                 {"page with a sign", "Page+0." + objectName},
                 {"place with a leading zero", "Page0.#00"},
                 {"place with a sign", "Page0.#+0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::string text = whole.substr(0, nameAt) + c.Name + whole.substr(nameEnd);
        try {
            Load(f.Pages, text);
            ADD_FAILURE() << "loaded: " << text;
        } catch (const TqlrInvalidXMLException& e) {
            EXPECT_EQ(e.Message(), "Invalid file format: the dictionary entry \"" + alias + "\" names \"" + c.Name +
                                       "\", which is no object of the source pages");
        }
        EXPECT_EQ(f.Pages->GetCount(), 1);
    }
    EXPECT_EQ(Saved(f.Pages), whole);
    Load(f.Pages, whole);
    EXPECT_EQ(Saved(f.Pages), whole) << "the file as written reads back";
}

// An entry of no object that no page uses costs no page: it is left out
// with a word in the report's errors, and the pages load.
TEST(PreparedFile, ADictionaryEntryOfNoObjectNoPageUsesIsLeftOut)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    const std::string whole = Saved(f.Pages);
    const std::size_t end = whole.find("</dictionary>");
    ASSERT_NE(end, std::string::npos) << whole;
    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "partial" : "whole");
        TqlrReport other(nullptr);
        auto* pages = dynamic_cast<TqlrPreviewPages*>(other.PreviewPages());
        Load(pages, whole.substr(0, end) + "<zz9 name=\"Page0.NoSuch\"/>" + whole.substr(end), partial);
        ASSERT_EQ(pages->GetCount(), 1);
        EXPECT_EQ(MemoAt(pages->GetPage(0)->Objects().at(0), 0)->Text(), "first");
        EXPECT_EQ(other.Errors()->Count(), 1);
        EXPECT_GE(other.Errors()->IndexOf("Left out: the dictionary entry \"zz9\" names \"Page0.NoSuch\", which is "
                                          "no object of the source pages, and no page uses it"),
                  0)
            << other.Errors()->Text();
        EXPECT_EQ(Saved(pages), whole) << "the entry is gone";
    }
}

// Whole and partial loads of a file whose entry "zz9" names no object
// agree: used by a page read at once, both refuse the file; used by no page,
// both load it; used only by a page a partial load defers, the whole load
// refuses the file and the partial one the page when it is rebuilt, with
// the same message.
TEST(PreparedFile, WholeAndPartialLoadsAgreeOnAnEntryOfNoObject)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < 3; ++i) {
        f.Pages->AddPage(f.Page);
        f.Pages->AddObject(f.Band);
    }
    const std::string whole = Saved(f.Pages);
    const std::size_t end = whole.find("</dictionary>");
    const std::size_t deferred = whole.find(" ld=\"0\"");
    ASSERT_NE(deferred, std::string::npos) << whole;
    const std::string withEntry = whole.substr(0, end) + "<zz9 name=\"Page0.NoSuch\"/>" + whole.substr(end);
    const std::string error =
        "Invalid file format: the dictionary entry \"zz9\" names \"Page0.NoSuch\", which is no object of the source pages";
    // The first memo element of a page (after the page's tag at from) made
    // one of the entry.
    auto usedFrom = [&](std::size_t from) {
        const std::size_t memo = withEntry.find("<m", withEntry.find("<b", from));
        return withEntry.substr(0, memo + 1) + "zz9" + withEntry.substr(withEntry.find_first_of(" /", memo));
    };
    const struct {
        const char* Case;
        std::string Text;
        bool WholeLoads;
        int PartialFailsAt;  // the page a partial load fails to rebuild, -1: the load fails, 3: none
    } cases[] = {{"used by no page", withEntry, true, 3},
                 {"used by a page read at once", usedFrom(whole.find("<previewpages>")), false, -1},
                 {"used by a deferred page", usedFrom(deferred), false, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TqlrReport wholeReport(nullptr);
        auto* wholePages = dynamic_cast<TqlrPreviewPages*>(wholeReport.PreviewPages());
        if (c.WholeLoads) {
            EXPECT_NO_THROW(Load(wholePages, c.Text));
            EXPECT_EQ(wholePages->GetCount(), 3);
        } else {
            try {
                Load(wholePages, c.Text);
                ADD_FAILURE() << "a whole load took the file";
            } catch (const TqlrInvalidXMLException& e) {
                EXPECT_EQ(e.Message(), error);
            }
        }
        TqlrReport partialReport(nullptr);
        auto* pages = dynamic_cast<TqlrPreviewPages*>(partialReport.PreviewPages());
        try {
            Load(pages, c.Text, true);
            EXPECT_NE(c.PartialFailsAt, -1) << "a partial load took the file";
        } catch (const TqlrInvalidXMLException& e) {
            EXPECT_EQ(c.PartialFailsAt, -1) << e.Message();
            EXPECT_EQ(e.Message(), error);
            continue;
        }
        ASSERT_EQ(pages->GetCount(), 3);
        for (int i = 0; i < 3; ++i) {
            if (i != c.PartialFailsAt) {
                EXPECT_EQ(MemoAt(pages->GetPage(i)->Objects().at(0), 0)->Text(), "first") << i;
                continue;
            }
            try {
                pages->GetPage(i);
                ADD_FAILURE() << "the page using the entry was rebuilt";
            } catch (const TqlrInvalidXMLException& e) {
                EXPECT_EQ(e.Message(), error);
            }
        }
    }
}

// A partial load keeps an entry of no object while an unread page may use
// it; once every page is read (each built, or read by a save) an entry no
// page uses is left out with the whole load's note, and the save writes
// what a save after a whole load writes.  One a page uses stays.
TEST(PreparedFile, APartialLoadLeavesOutAnUnusedEntryOfNoObjectOnceEveryPageIsRead)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < 3; ++i) {
        f.Pages->AddPage(f.Page);
        f.Pages->AddObject(f.Band);
    }
    const std::string plain = Saved(f.Pages);
    const std::size_t end = plain.find("</dictionary>");
    const std::string unused = plain.substr(0, end) + "<zz9 name=\"Page0.NoSuch\"/>" + plain.substr(end);
    // The last page's first memo element made one of the entry.
    const std::size_t memo = unused.find("<m", unused.find("<b", unused.find(" ld=\"0\"")));
    const std::string used = unused.substr(0, memo + 1) + "zz9" + unused.substr(unused.find_first_of(" /", memo));
    const std::string note = "Left out: the dictionary entry \"zz9\" names \"Page0.NoSuch\", which is no object of "
                             "the source pages, and no page uses it";
    TqlrReport wholeReport(nullptr);
    auto* wholePages = dynamic_cast<TqlrPreviewPages*>(wholeReport.PreviewPages());
    Load(wholePages, unused);
    const std::string savedAfterWhole = Saved(wholePages);
    ASSERT_EQ(savedAfterWhole.find("zz9"), std::string::npos);

    const struct {
        const char* Case;
        const std::string& Text;
        bool BuildEveryPage;
        bool LeftOut;
    } cases[] = {{"unused, every page built", unused, true, true},
                 {"unused, saved at once", unused, false, true},
                 {"used by a deferred page, saved", used, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TqlrReport report(nullptr);
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
        Load(pages, c.Text, true);
        EXPECT_EQ(report.Errors()->Text(), "");
        if (c.BuildEveryPage) {
            for (int i = 0; i < pages->GetCount(); ++i) pages->GetPage(i);
            ASSERT_EQ(report.Errors()->Count(), 1);
            EXPECT_EQ(report.Errors()->Strings(0), note);
        }
        const std::string saved = Saved(pages);
        EXPECT_EQ(saved.find("zz9") == std::string::npos, c.LeftOut);
        ASSERT_EQ(report.Errors()->Count(), c.LeftOut ? 1 : 0) << report.Errors()->Text();
        if (c.LeftOut) {
            EXPECT_EQ(report.Errors()->Strings(0), note);
            EXPECT_EQ(saved, savedAfterWhole);
        }
    }
}

// An entry of no object used by a page that fails to rebuild stays; once
// every page was read, reading them again does not look at every page for
// the entry each time (20000 pages read twice took minutes).
TEST(PreparedFile, ReadingPagesAgainAfterAPartialLoadKeepingAnEntryGrowsLinearly)
{
    tectest::TKeepLargeBlocks keepBlocks;
    auto fileOf = [](int n) {
        PagesFixture f;
        f.Pages->AddSourcePage(f.Page);
        for (int i = 0; i < n; ++i) {
            f.Pages->AddPage(f.Page);
            f.Pages->AddObject(f.Band);
        }
        std::string text = Saved(f.Pages);
        const std::size_t end = text.find("</dictionary>");
        text.insert(end, "<zz9 name=\"Page0.NoSuch\"/>");
        const std::size_t memo = text.rfind("<m", text.rfind("</previewpages>"));
        return text.substr(0, memo + 1) + "zz9" + text.substr(text.find_first_of(" /", memo));
    };
    EXPECT_TRUE(tectest::GrowthUnder(
        [&](int n) {
            const std::string text = fileOf(n);
            TqlrReport report(nullptr);
            report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
            Load(pages, text, true);
            EXPECT_THROW(pages->GetPage(n - 1), TqlrInvalidXMLException);
            for (int i = 0; i < n - 1; ++i) pages->GetPage(i);
            return tectest::CpuSeconds([&] {
                for (int i = 0; i < n - 1; ++i) pages->GetPage(i);
            });
        },
        500, 50));
}

// A file of n blank pages whose dictionary holds an entry of no object;
// a partial load reads every page but the last at once, and keeps the
// entry while that one is unread.
std::string BlankPagesWithAnEntryOfNoObject(int n)
{
    PagesFixture f;
    delete f.Band;
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < 3; ++i) f.Pages->AddPage(f.Page);
    std::string text = Saved(f.Pages);
    const std::size_t dictionary = text.find("<dictionary/>");
    text.replace(dictionary, 13, "<dictionary><zz9 name=\"Page0.NoSuch\"/></dictionary>");
    // The third page, deferred, becomes the last of n.
    const std::string deferred = "<page0 ld=\"0\"/>";
    std::string pages;
    for (int i = 2; i < n - 1; ++i) pages += "<page0/>";
    pages += "<page0 ld=\"0\"></page0>";
    return text.replace(text.find(deferred), deferred.size(), pages);
}

// While a partial load keeps an entry that an unread page may use, reading
// a page checks whether every page is read now: reading the pages in order
// checks each page once, not every earlier one again (60000 pages read in
// order took 16 s, 27 times the time of 6000).  Timed: the reading of the
// 200 pages before the unread last one, whose cost must not grow with the
// pages before them: about 1 at ten times the pages, where a check from
// the first page each time reads about 10.
TEST(PreparedFile, ReadingPagesInOrderAfterAPartialLoadKeepingAnEntryChecksEachPageOnce)
{
    tectest::TKeepLargeBlocks keepBlocks;
    const int kTimed = 200;
    EXPECT_TRUE(tectest::GrowthUnder(
        [&](int n) {
            const std::string text = BlankPagesWithAnEntryOfNoObject(n);
            TqlrReport report(nullptr);
            report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
            Load(pages, text, true);
            EXPECT_EQ(pages->GetCount(), n);
            const int timedFrom = n - 1 - kTimed;
            const double seconds = tectest::CpuSeconds([&] {
                for (int i = timedFrom; i < n - 1; ++i) pages->GetPage(i);
            });
            // The entry is kept: no note has left it out.
            EXPECT_EQ(report.Errors()->Text(), "");
            return seconds;
        },
        20000, 3));
}

// Documents one after another in a caller's stream: a load, whole or
// partial, leaves the stream just after its document, so the next loads.
TEST(PreparedFile, ALoadLeavesTheStreamAfterItsDocument)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    rtl::TMemoryStream stream;
    stream.WriteString("before");
    f.Pages->SaveToStream(stream);
    const int64_t firstEnds = stream.Position();
    f.Memo->SetText("second document");
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    f.Pages->SaveToStream(stream);
    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "partial" : "whole");
        TqlrReport first(nullptr), second(nullptr);
        stream.SetPosition(6);
        first.PreviewPages()->LoadFromStream(stream, partial);
        EXPECT_EQ(stream.Position(), firstEnds);
        second.PreviewPages()->LoadFromStream(stream, partial);
        EXPECT_EQ(stream.Position(), stream.Size());
        EXPECT_EQ(first.PreviewPages()->GetCount(), 1);
        ASSERT_EQ(second.PreviewPages()->GetCount(), 2);
        EXPECT_EQ(MemoAt(second.PreviewPages()->GetPage(1)->Objects().at(0), 0)->Text(), "second document");
    }
}

namespace {

// Each object of each page but the bands: its class, left and width, and
// a memo's text and font size.
std::string ObjectsShown(TqlrCustomPreviewPages* pages)
{
    std::string shown;
    for (int i = 0; i < pages->GetCount(); ++i) {
        for (TqlrComponent* c : pages->GetPage(i)->AllObjects()) {
            if (dynamic_cast<TqlrBand*>(c)) continue;
            auto* v = dynamic_cast<TqlrView*>(c);
            if (!v) continue;
            shown += "[" + c->ClassName() + " x" + std::to_string(static_cast<int>(v->Left())) + " w" +
                     std::to_string(static_cast<int>(v->Width()));
            if (auto* m = dynamic_cast<TqlrMemoView*>(c))
                shown += " " + m->Text() + " f" + std::to_string(m->Font()->Size());
            shown += "]";
        }
        shown += "|";
    }
    return shown;
}

std::string MemoNames(TqlrCustomPreviewPages* pages)
{
    std::string names;
    for (int i = 0; i < pages->GetCount(); ++i)
        for (TqlrComponent* c : pages->GetPage(i)->AllObjects())
            if (dynamic_cast<TqlrMemoView*>(c)) names += "[" + c->Name() + "]";
    return names;
}

// The source names of the dictionary's entries, in file order.
std::vector<std::string> DictionaryNames(const std::string& file)
{
    std::vector<std::string> names;
    const std::size_t from = file.find("<dictionary>"), to = file.find("</dictionary>");
    for (std::size_t at = file.find(" name=\"", from); at < to; at = file.find(" name=\"", at + 1)) {
        const std::size_t start = at + 7;
        names.push_back(file.substr(start, file.find('"', start) - start));
    }
    return names;
}

std::string Replaced(std::string text, std::size_t from, std::size_t to, const std::string& what,
                     const std::string& with)
{
    for (std::size_t at = text.find(what, from); at != std::string::npos && at < to; at = text.find(what, at)) {
        text.replace(at, what.size(), with);
        to = to + with.size() - what.size();
        at += with.size();
    }
    return text;
}

} // namespace

// Objects with no name on a template page (made by a caller's code, or a
// template file whose elements have no Name) each come back as themselves,
// nameless, from a prepared file: every dictionary entry names its own
// source object.  A file written with one empty name for all of them reads
// each entry as the object of its place, also where the aliases of one
// letter pass 9 (written m1, m10, m11, m2, ...), and where objects of
// several kinds are numbered apart (s1, m1, l1, m2).
TEST(PreparedFile, NamelessObjectsComeBackAsThemselves)
{
    // The nameless objects of the band, in order: m memo, s shape, l line.
    for (const std::string kinds : {"mmm", "mmmmmmmmmmmm", "smlm", "lmsmmlsm"}) {
        SCOPED_TRACE("nameless " + kinds);
        TqlrReport report(nullptr);
        report.SetEngine(std::make_unique<TqlrEngine>(&report));
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        auto* page = new TqlrReportPage(&report);
        page->SetName("Page1");
        auto* band = new TqlrReportTitle(page);
        band->SetName("Title");
        band->SetBounds(0, 30, 700, 20);
        std::string expected, expectedNames;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            const int at = static_cast<int>(i);
            TqlrView* v = kinds[i] == 's'   ? static_cast<TqlrView*>(new TqlrShapeView(band))
                          : kinds[i] == 'l' ? static_cast<TqlrView*>(new TqlrLineView(band))
                                            : nullptr;
            if (!v) {
                auto* m = new TqlrMemoView(band);
                m->SetText("unnamed " + std::to_string(at));
                m->Font()->SetSize(8 + 2 * at);
                expectedNames += "[]";
                v = m;
            }
            v->SetBounds(at * 50, 0, 40 - at, kinds[i] == 'l' ? 0 : 18);
            expected += "[" + v->ClassName() + " x" + std::to_string(at * 50) + " w" + std::to_string(40 - at) +
                        (kinds[i] == 'm' ? " unnamed " + std::to_string(at) + " f" + std::to_string(8 + 2 * at) : "") +
                        "]";
        }
        auto* named = new TqlrMemoView(band);
        named->SetName("Memo1");
        named->SetBounds(650, 0, 40, 18);
        named->SetText("named");
        expected += "[TqlrMemoView x650 w40 named f10]|";
        expectedNames += "[Memo1]";
        ASSERT_TRUE(report.PrepareReport()) << report.Errors()->Text();
        // The run reads its template back: the band is looked up again.
        EXPECT_EQ(report.FindObject("Title")->Objects().at(0)->Name(), "") << "the template keeps its objects' names";
        const std::string shown = ObjectsShown(report.PreviewPages());
        ASSERT_EQ(shown, expected);
        EXPECT_EQ(MemoNames(report.PreviewPages()), expectedNames);

        auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
        const std::string file = Saved(pages);
        const std::vector<std::string> names = DictionaryNames(file);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << file;

        // The file as written before: the nameless ones under the empty name.
        std::string old = file;
        for (const std::string& entry : names)
            if (entry.find('#') != std::string::npos)
                old = Replaced(old, old.find("<dictionary>"), old.find("</dictionary>"), "\"" + entry + "\"",
                               "\"Page0.\"");
        const std::vector<std::string> oldNames = DictionaryNames(old);
        ASSERT_EQ(std::count(oldNames.begin(), oldNames.end(), "Page0."), static_cast<long>(kinds.size())) << old;

        for (const auto& [what, text] : {std::pair<const char*, std::string>{"file", file}, {"file as before", old}}) {
            for (bool partial : {false, true}) {
                SCOPED_TRACE(std::string(what) + (partial ? ", partial" : ", whole"));
                TqlrReport other(nullptr);
                Load(dynamic_cast<TqlrPreviewPages*>(other.PreviewPages()), text, partial);
                EXPECT_EQ(ObjectsShown(other.PreviewPages()), shown);
                EXPECT_EQ(MemoNames(other.PreviewPages()), expectedNames) << "each keeps its own name";
            }
        }
    }
}

namespace {

// "PZ" and the bytes reversed; Decompress raises while fail is set.
struct ReversingPagesCompressor : TqlrCustomCompressor {
    using TqlrCustomCompressor::TqlrCustomCompressor;
    static inline bool fail = false;
    bool Decompress(rtl::TStream& source, rtl::TStream& output) override
    {
        if (fail) throw rtl::Exception("broken");
        const int64_t at = source.Position();
        std::string all(static_cast<std::size_t>(source.Size() - at), '\0');
        source.ReadBuffer(all.data(), static_cast<int64_t>(all.size()));
        if (all.rfind("PZ", 0) != 0) {
            source.SetPosition(at);
            return false;
        }
        const std::string plain(all.rbegin(), all.rend() - 2);
        output.WriteBuffer(plain.data(), static_cast<int64_t>(plain.size()));
        return true;
    }
    void Compress(rtl::TStream& plain, rtl::TStream& dest) override
    {
        std::string all(static_cast<std::size_t>(plain.Size() - plain.Position()), '\0');
        plain.ReadBuffer(all.data(), static_cast<int64_t>(all.size()));
        const std::string out = "PZ" + std::string(all.rbegin(), all.rend());
        dest.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    }
};

} // namespace

// With a compressor registered and the report's Compressed option on, the
// prepared report is saved through it and read back through it, whole or
// partly; a plain file still loads; a compressor that fails on loading is
// the report's error and the pages shown stay.
TEST(PreparedFile, ACompressedFileGoesThroughTheReportsCompressor)
{
    auto previous =
        SetCompressorClass([](TqlrReport* r) { return std::make_unique<ReversingPagesCompressor>(r); });
    auto restore = rtl::OnScopeExit([&] {
        ReversingPagesCompressor::fail = false;
        SetCompressorClass(std::move(previous));
    });
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < 3; ++i) {
        f.Pages->AddPage(f.Page);
        f.Memo->SetText("Page " + std::to_string(i + 1));
        f.Pages->AddObject(f.Band);
    }
    f.Pages->Finish();
    const std::string plain = Saved(f.Pages);
    ASSERT_EQ(plain.rfind("<?xml", 0), 0u);
    f.Report.ReportOptions()->Compressed = true;
    const std::string packed = Saved(f.Pages);
    ASSERT_EQ(packed.rfind("PZ", 0), 0u);
    EXPECT_EQ(packed.find("<?xml"), std::string::npos);

    for (const std::string* file : {&packed, &plain})
        for (bool partial : {false, true}) {
            SCOPED_TRACE(std::string(file == &packed ? "compressed" : "plain") + (partial ? ", partial" : ""));
            TqlrReport other(nullptr);
            auto* pages = dynamic_cast<TqlrPreviewPages*>(other.PreviewPages());
            Load(pages, *file, partial);
            ASSERT_EQ(pages->GetCount(), 3);
            EXPECT_EQ(MemoAt(pages->GetPage(2)->Objects().at(0), 0)->Text(), "Page 3");
            EXPECT_EQ(Saved(pages), plain);
        }

    ReversingPagesCompressor::fail = true;
    PagesFixture shown;
    shown.Pages->AddSourcePage(shown.Page);
    shown.Pages->AddPage(shown.Page);
    shown.Pages->AddObject(shown.Band);
    Load(shown.Pages, packed);
    EXPECT_EQ(shown.Pages->GetCount(), 1);
    EXPECT_NE(shown.Report.Errors()->IndexOf("Stream decompress error"), -1) << shown.Report.Errors()->Text();
    shown.Report.EngineOptions()->NewSilentMode = TqlrSilentMode::simReThrow;
    EXPECT_THROW(Load(shown.Pages, packed), std::exception);
    EXPECT_EQ(shown.Pages->GetCount(), 1);
}

// A save that fails part way (here the picture cache's file was cut short
// behind its back) keeps the file saved before, whole, and leaves no
// temporary file.
TEST(PreparedFile, AFailedSaveKeepsThePreviousFile)
{
    PagesFixture f;
    f.Report.PreviewOptions()->PictureCacheInFile = true;
    auto* picture = new TqlrPictureView(f.Band);
    picture->SetName("Picture1");
    picture->SetBounds(300, 5, 40, 30);
    gui::TBitmap bmp(40, 30);
    picture->Picture()->SetGraphic(&bmp);
    f.Pages->Initialize();
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    gui::TBitmap other(20, 10);
    picture->Picture()->SetGraphic(&other);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    ASSERT_EQ(f.Pages->PictureCache().Count(), 2);
    ASSERT_EQ(f.Pages->PictureCache().TempFiles().size(), 1u);
    const std::string name = testing::TempDir() + "prepared_file_failed_save.qlp";
    f.Pages->SaveToFile(name);
    std::stringstream before;
    before << std::ifstream(name, std::ios::binary).rdbuf();

    std::ofstream(f.Pages->PictureCache().TempFiles()[0], std::ios::binary | std::ios::trunc).close();
    EXPECT_THROW(f.Pages->SaveToFile(name), rtl::Exception);
    std::stringstream after;
    after << std::ifstream(name, std::ios::binary).rdbuf();
    EXPECT_EQ(after.str(), before.str());
    EXPECT_FALSE(std::ifstream(name + ".tmp").good());
    std::remove(name.c_str());
}

TEST(PreparedEditing, DeleteInsertModifyAndAddFrom)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    // Nothing to do on an empty store or on the only page.
    f.Pages->AddEmptyPage(0);
    EXPECT_EQ(f.Pages->GetCount(), 0);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    f.Pages->DeletePage(0);
    EXPECT_EQ(f.Pages->GetCount(), 1);

    f.Pages->AddEmptyPage(0);
    ASSERT_EQ(f.Pages->GetCount(), 2);
    EXPECT_TRUE(f.Pages->GetPage(0)->Objects().empty());
    EXPECT_EQ(f.Pages->GetPage(1)->Objects().size(), 1u);
    f.Pages->DeletePage(0);
    ASSERT_EQ(f.Pages->GetCount(), 1);

    // A modified page is stored whole and read back as it was changed.
    TqlrReportPage* page = f.Pages->GetPage(0);
    MemoAt(page->Objects().at(0), 0)->SetText("edited");
    f.Pages->ModifyPage(0, page);
    EXPECT_EQ(f.Pages->PagesItem()->Items(0)->Name(), "TqlrReportPage");
    EXPECT_EQ(f.Pages->PageCacheCount(), 0);
    EXPECT_EQ(MemoAt(f.Pages->GetPage(0)->Objects().at(0), 0)->Text(), "edited");

    PagesFixture g;
    g.Pages->AddSourcePage(g.Page);
    g.Pages->AddPage(g.Page);
    g.Pages->AddPage(g.Page);
    g.Memo->SetText("from g");
    g.Pages->AddObject(g.Band);
    g.Pages->AddAnchor("g");
    g.Pages->Outline()->LevelRoot();
    g.Pages->Outline()->AddItem("G", 7);
    g.Pages->Outline()->AddItem("G.1", 8);
    f.Pages->AddFrom(&g.Report);
    ASSERT_EQ(f.Pages->GetCount(), 3);
    EXPECT_EQ(MemoAt(f.Pages->GetPage(2)->Objects().at(0), 0)->Text(), "from g");
    EXPECT_EQ(f.Pages->GetAnchorPage("g"), 3);
    f.Pages->Outline()->LevelRoot();
    ASSERT_EQ(f.Pages->Outline()->GetCount(), 1);
    std::string text;
    int pageNo = 0, top = 0;
    f.Pages->Outline()->GetItem(0, text, pageNo, top);
    EXPECT_EQ(pageNo, 2);
    f.Pages->Outline()->LevelDown(0);
    EXPECT_EQ(f.Pages->Outline()->GetCount(), 1);
}


// After a partial load that keeps an entry of no object, a page rewritten
// by an edit is a read page: the save keeps what was written, whatever the
// page and whatever edit came before, and reading the last unread page
// leaves the entry out at once.  Each case is done the same way on a whole
// load of the file, whose read-back is what the partial load's must equal.
TEST(PreparedEditing, APageEditedAfterAPartialLoadKeepingAnEntryIsSavedAsEdited)
{
    constexpr int kPages = 5;
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < kPages; ++i) {
        f.Pages->AddPage(f.Page);
        f.Memo->SetText("t" + std::to_string(i));
        f.Pages->AddObject(f.Band);
    }
    std::string file = Saved(f.Pages);
    file.insert(file.find("</dictionary>"), "<zz9 name=\"Page0.Gone\"/>");
    const std::string note =
        "Left out: the dictionary entry \"zz9\" names \"Page0.Gone\", which is no object of the source pages, and no "
        "page uses it";
    PagesFixture g;
    g.Pages->AddSourcePage(g.Page);
    for (const char* text : {"g0", "g1"}) {
        g.Pages->AddPage(g.Page);
        g.Memo->SetText(text);
        g.Pages->AddObject(g.Band);
    }

    enum class Before { Nothing, AddEmptyPage, DeletePage, AddFrom };
    // The edit before the page is modified; returns where the page is then.
    auto editBefore = [&](TqlrPreviewPages* pages, Before before, int page) {
        switch (before) {
        case Before::Nothing: return page;
        case Before::AddEmptyPage: pages->AddEmptyPage(page); return page + 1;
        case Before::DeletePage:
            // The page before it, or for the first page the last one.
            pages->DeletePage(page > 0 ? page - 1 : pages->GetCount() - 1);
            return page > 0 ? page - 1 : page;
        case Before::AddFrom: pages->AddFrom(&g.Report); return page;
        }
        return page;
    };
    auto edit = [&](TqlrPreviewPages* pages, Before before, int page) {
        const int at = editBefore(pages, before, page);
        TqlrReportPage* p = pages->GetPage(at);
        MemoAt(p->Objects().at(0), 0)->SetText("edited");
        pages->ModifyPage(at, p);
    };
    auto readBack = [](const std::string& text) {
        TqlrReport report(nullptr);
        auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
        Load(pages, text);
        return ObjectsShown(pages);
    };

    const struct {
        const char* Name;
        Before Edit;
    } befores[] = {{"ModifyPage", Before::Nothing},
                   {"AddEmptyPage, then ModifyPage", Before::AddEmptyPage},
                   {"DeletePage, then ModifyPage", Before::DeletePage},
                   {"AddFrom, then ModifyPage", Before::AddFrom}};
    for (const auto& before : befores)
        for (int page : {0, 1, 2, kPages - 1})
            for (bool readEveryPage : {false, true}) {
                SCOPED_TRACE(std::string(before.Name) + " on page " + std::to_string(page) +
                             (readEveryPage ? ", every page read" : ", saved at once"));
                TqlrReport wholeReport(nullptr);
                auto* whole = dynamic_cast<TqlrPreviewPages*>(wholeReport.PreviewPages());
                Load(whole, file);
                edit(whole, before.Edit, page);
                const std::string expected = readBack(Saved(whole));
                ASSERT_NE(expected.find("edited"), std::string::npos) << expected;

                TqlrReport report(nullptr);
                report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
                auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
                Load(pages, file, true);
                edit(pages, before.Edit, page);
                EXPECT_EQ(report.Errors()->Count(), 0) << "pages are still unread";
                if (readEveryPage) {
                    for (int i = 0; i < pages->GetCount(); ++i) pages->GetPage(i);
                    EXPECT_GE(report.Errors()->IndexOf(note), 0) << "once the last unread page is read";
                }
                const std::string saved = Saved(pages);
                EXPECT_EQ(readBack(saved), expected);
                EXPECT_EQ(ObjectsShown(pages), expected) << "the pages in memory after the save";
                EXPECT_EQ(saved.find("zz9"), std::string::npos);
                ASSERT_EQ(report.Errors()->Count(), 1) << report.Errors()->Text();
                EXPECT_EQ(report.Errors()->Strings(0), note);
            }
}

} // namespace prepared_file_test
