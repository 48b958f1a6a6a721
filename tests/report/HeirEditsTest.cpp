// What an heir does to the objects it inherits (deleting or moving those of
// no name, editing the others, renaming, a refused new parent) reads back
// from its file into a fresh report as the heir left it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "report/qlrClass.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;

namespace heir_edits {

TqlrMemoView* Nameless(TqlrComponent* band, const std::string& text, int top)
{
    auto* m = AddMemo(band, "", text);
    m->SetBounds(0, top, 100, 20);
    return m;
}

// P.xml: Band1 holds M1 and n0, n1, n2 of no name; Band2 is empty.
void WriteParent(const std::string& file)
{
    TqlrReport p(nullptr);
    auto* page = new TqlrReportPage(&p);
    page->SetName("Page1");
    auto* band1 = new TqlrMasterData(page);
    band1->SetName("Band1");
    band1->SetBounds(0, 20, 300, 100);
    auto* band2 = new TqlrMasterData(page);
    band2->SetName("Band2");
    band2->SetBounds(0, 200, 300, 100);
    AddMemo(band1, "M1", "m1");
    Nameless(band1, "n0", 0);
    Nameless(band1, "n1", 20);
    Nameless(band1, "n2", 40);
    p.SaveToFile(file);
}

std::string Line(const std::string& name, const std::string& holder, const std::string& text, int top)
{
    return name + "@" + holder + "='" + text + "' top=" + std::to_string(top);
}

// One line per memo: name, holder, text and top, sorted.
std::vector<std::string> Memos(TqlrReport& r)
{
    std::vector<std::string> lines;
    for (TqlrComponent* c : r.AllObjects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c))
            lines.push_back(Line(m->Name(), m->Parent()->Name(), m->Text(), static_cast<int>(m->Top())));
    std::sort(lines.begin(), lines.end());
    return lines;
}

TqlrCustomMemoView* ByText(TqlrReport& r, const std::string& text)
{
    for (TqlrComponent* c : r.AllObjects())
        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(c); m && m->Text() == text) return m;
    return nullptr;
}

void Silent(TqlrReport& r) { r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent; }


// The heir's file names each inherited object of no name by its place in the
// parent, so a deleted one shifts no other and a moved one comes back where
// the heir put it, with its edits.  A deleted inherited object comes back
// from the parent as the parent holds it (the file holds differences only).
TEST(HeirEdits, NamelessObjectsReadBackAsTheHeirLeftThem)
{
    const struct {
        const char* What;
        std::function<void(TqlrReport&)> Edit;
        std::vector<std::string> BackFromParent;
    } cases[] = {
        {"delete the first", [](TqlrReport& h) { delete ByText(h, "n0"); }, {Line("", "Band1", "n0", 0)}},
        {"delete the middle one", [](TqlrReport& h) { delete ByText(h, "n1"); }, {Line("", "Band1", "n1", 20)}},
        {"delete the last", [](TqlrReport& h) { delete ByText(h, "n2"); }, {Line("", "Band1", "n2", 40)}},
        {"delete one, edit a later one",
         [](TqlrReport& h) {
             delete ByText(h, "n0");
             ByText(h, "n2")->SetText("edited n2");
         },
         {Line("", "Band1", "n0", 0)}},
        {"move one to another band, edited",
         [](TqlrReport& h) {
             TqlrCustomMemoView* m = ByText(h, "n1");
             m->SetParent(h.FindObject("Band2"));
             m->SetText("moved n1");
         },
         {}},
        {"move the first, edit the last",
         [](TqlrReport& h) {
             ByText(h, "n0")->SetParent(h.FindObject("Band2"));
             ByText(h, "n2")->SetTop(70);
         },
         {}},
        {"move one onto a band of the heir's own",
         [](TqlrReport& h) {
             auto* own = new TqlrMasterData(h.FindObject("Page1"));
             own->SetName("OwnBand");
             ByText(h, "n2")->SetParent(own);
         },
         {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.What);
        TempFolder dir;
        WriteParent(dir.Path + "P.xml");
        std::vector<std::string> model;
        {
            TqlrReport heir(nullptr);
            Silent(heir);
            heir.SetParentReport(dir.Path + "P.xml");
            k.Edit(heir);
            model = Memos(heir);
            heir.SaveToFile(dir.Path + "H.xml");
        }
        model.insert(model.end(), k.BackFromParent.begin(), k.BackFromParent.end());
        std::sort(model.begin(), model.end());
        TqlrReport fresh(nullptr);
        Silent(fresh);
        ASSERT_TRUE(fresh.LoadFromFile(dir.Path + "H.xml"));
        EXPECT_EQ(fresh.Errors()->Count(), 0) << fresh.Errors()->Text();
        EXPECT_EQ(Memos(fresh), model) << rtl::ReadFileBytes(dir.Path + "H.xml");
    }
}

// Each object with its class, name, text and bounds, indented by depth.
std::string Tree(const TqlrComponent* holder, int depth = 0)
{
    std::string out;
    for (const TqlrComponent* c : holder->Objects()) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + c->ClassName() + " [" + c->Name() + "]";
        if (auto* m = dynamic_cast<const TqlrCustomMemoView*>(c)) out += " '" + m->Text() + "'";
        for (const long double v : {c->Left(), c->Top(), c->Width(), c->Height()})
            out += " " + std::to_string(static_cast<double>(v));
        out += "\n" + Tree(c, depth + 1);
    }
    return out;
}

std::vector<TqlrComponent*> Matching(TqlrReport& r, const std::function<bool(TqlrComponent*)>& fits)
{
    std::vector<TqlrComponent*> found;
    for (TqlrComponent* c : r.AllObjects())
        if (fits(c)) found.push_back(c);
    return found;
}

// A parent of one page and one to three bands drawn at random, each named
// or not, with memos named or not on the bands and the page.
void WriteRandomParent(const std::string& file, const std::function<int(int)>& draw)
{
    TqlrReport p(nullptr);
    Silent(p);
    auto* page = new TqlrReportPage(&p);
    if (draw(2)) page->SetName("Page1");
    const int bands = 1 + draw(3);
    for (int b = 0; b < bands; ++b) {
        auto* band = new TqlrMasterData(page);
        if (draw(2)) band->SetName("Band" + std::to_string(b));
        band->SetTop(b * 100);
        band->SetHeight(50);
        const int memos = draw(5);
        for (int m = 0; m < memos; ++m)
            AddMemo(band, draw(3) ? "" : "PM" + std::to_string(b) + "_" + std::to_string(m),
                    "p" + std::to_string(b) + "." + std::to_string(m));
    }
    const int pageMemos = draw(3);
    for (int m = 0; m < pageMemos; ++m) AddMemo(page, "", "pagememo" + std::to_string(m));
    p.SaveToFile(file);
}

// One random edit of the heir: a memo's text, left, order or band; a band's
// height; a memo of its own added or deleted.
void EditAtRandom(TqlrReport& heir, int step, int& own, const std::function<int(int)>& draw)
{
    const auto memos = Matching(heir, [](TqlrComponent* c) { return dynamic_cast<TqlrMemoView*>(c) != nullptr; });
    const auto bands = Matching(heir, [](TqlrComponent* c) { return dynamic_cast<TqlrBand*>(c) != nullptr; });
    const auto any = [&](const std::vector<TqlrComponent*>& of) { return of[static_cast<std::size_t>(draw(static_cast<int>(of.size())))]; };
    const int kind = draw(7);
    if (kind == 0 && !memos.empty()) dynamic_cast<TqlrMemoView*>(any(memos))->SetText("e" + std::to_string(step));
    if (kind == 1 && !memos.empty() && !bands.empty()) {
        TqlrComponent* memo = any(memos);
        TqlrComponent* band = any(bands);
        if (memo->Parent() != band) memo->SetParent(band);
    }
    if (kind == 2 && !bands.empty()) {
        TqlrComponent* band = any(bands);
        AddMemo(band, draw(2) ? "" : "Own" + std::to_string(own++), "own" + std::to_string(step));
    }
    if (kind == 3 && !memos.empty()) any(memos)->SetLeft(10 + step);
    if (kind == 4 && !memos.empty()) {
        TqlrComponent* memo = any(memos);
        memo->SetSiblingIndex(draw(static_cast<int>(memo->Parent()->Objects().size())));
    }
    if (kind == 5) {
        std::vector<TqlrComponent*> owns;
        for (TqlrComponent* c : memos)
            if (!c->IsAncestor()) owns.push_back(c);
        if (!owns.empty()) delete any(owns);
    }
    if (kind == 6 && !bands.empty()) any(bands)->SetHeight(60 + step);
}

// Random parents (pages, bands and memos named or not) and random heir
// edits: the heir reads back from its file, into a fresh report and into
// itself, as it was in memory, without errors, and writes the same file
// again.  Moves under a page of no name were lost (seeds 42, 63, 92, 111).
TEST(HeirEdits, RandomEditsReadBackAsTheHeirLeftThem)
{
    for (unsigned seed = 1; seed <= 115; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const std::function<int(int)> draw = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        TempFolder dir;
        WriteRandomParent(dir.Path + "P.xml", draw);
        TqlrReport heir(nullptr);
        Silent(heir);
        heir.SetParentReport(dir.Path + "P.xml");
        int own = 0;
        const int steps = 1 + draw(12);
        for (int step = 0; step < steps; ++step) EditAtRandom(heir, step, own, draw);
        const std::string model = Tree(&heir);
        heir.SaveToFile(dir.Path + "H.xml");
        const std::string file = rtl::ReadFileBytes(dir.Path + "H.xml");

        TqlrReport fresh(nullptr);
        Silent(fresh);
        ASSERT_TRUE(fresh.LoadFromFile(dir.Path + "H.xml"));
        EXPECT_EQ(fresh.Errors()->Count(), 0) << fresh.Errors()->Text();
        ASSERT_EQ(Tree(&fresh), model) << file;
        fresh.SaveToFile(dir.Path + "H2.xml");
        EXPECT_EQ(rtl::ReadFileBytes(dir.Path + "H2.xml"), file);
        heir.LoadFromFile(dir.Path + "H.xml");
        EXPECT_EQ(Tree(&heir), model);
    }
}

// A memo of no name moved between bands of no name on a page of no name, as
// the file names it now and as earlier files named it (its place without the
// mark of a place under the report), reads back where the heir put it.
TEST(HeirEdits, AMoveUnderAPageOfNoNameReadsBackFromEitherText)
{
    TempFolder dir;
    {
        TqlrReport p(nullptr);
        auto* page = new TqlrReportPage(&p);
        new TqlrMasterData(page);
        (new TqlrMasterData(page))->SetTop(100);
        Nameless(page->Objects()[0], "parent text", 0);
        p.SaveToFile(dir.Path + "P.xml");
    }
    TqlrReport heir(nullptr);
    Silent(heir);
    heir.SetParentReport(dir.Path + "P.xml");
    TqlrComponent* page = heir.Objects()[1];
    auto* memo = dynamic_cast<TqlrMemoView*>(page->Objects()[0]->Objects()[0]);
    memo->SetParent(page->Objects()[1]);
    memo->SetText("moved");
    heir.SaveToFile(dir.Path + "H.xml");
    std::string older = rtl::ReadFileBytes(dir.Path + "H.xml");
    const std::size_t at = older.find("Name=\"##0#0#0\"");
    ASSERT_NE(at, std::string::npos) << older;
    older.erase(at + 6, 1);
    std::ofstream(dir.Path + "Older.xml", std::ios::binary) << older;
    for (const char* file : {"H.xml", "Older.xml"}) {
        SCOPED_TRACE(file);
        TqlrReport fresh(nullptr);
        Silent(fresh);
        ASSERT_TRUE(fresh.LoadFromFile(dir.Path + file));
        EXPECT_EQ(fresh.Errors()->Count(), 0) << fresh.Errors()->Text();
        EXPECT_EQ(Tree(&fresh), Tree(&heir));
    }
}

// A name the parent gave, or the lack of one, is the heir's key to the
// object: clearing it is refused as any other rename, and so is naming an
// object of no name.
TEST(HeirEdits, AnInheritedObjectCannotBeRenamed)
{
    TempFolder dir;
    WriteParent(dir.Path + "P.xml");
    TqlrReport heir(nullptr);
    Silent(heir);
    heir.SetParentReport(dir.Path + "P.xml");
    const struct {
        TqlrComponent* Object;
        const char* NewName;
        const char* Named;   // how the refusal names the object
    } renames[] = {{heir.FindObject("M1"), "", "M1"},
                   {heir.FindObject("M1"), "Other", "M1"},
                   {ByText(heir, "n0"), "Named", "TqlrMemoView of no name at Band1#0"}};
    for (const auto& r : renames) {
        SCOPED_TRACE("'" + r.Object->Name() + "' to '" + r.NewName + "'");
        const std::string before = r.Object->Name();
        std::string refusal;
        try {
            r.Object->SetName(r.NewName);
        } catch (const rtl::EComponentError& e) {
            refusal = e.Message();
        }
        EXPECT_EQ(refusal, "Could not rename " + std::string(r.Named) + ", it was introduced in the ancestor report");
        EXPECT_EQ(r.Object->Name(), before);
    }
    heir.SaveToFile(dir.Path + "H.xml");
    TqlrReport fresh(nullptr);
    Silent(fresh);
    ASSERT_TRUE(fresh.LoadFromFile(dir.Path + "H.xml"));
    EXPECT_EQ(fresh.Errors()->Count(), 0) << fresh.Errors()->Text();
    EXPECT_EQ(Memos(fresh), Memos(heir));
}

// A new parent read but refused further up its chain (its own parent
// missing, or a cycle above it) leaves the report as before the call: its
// parent, its objects, and a file that reads back the same.
TEST(HeirEdits, AParentRefusedUpItsChainLeavesTheReportAsItWas)
{
    const auto heirOf = [](const std::string& parent, const std::string& page) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TqlrReport ParentReport=\"" + parent +
               "\"><TqlrReportPage Name=\"" + page + "\"/></TqlrReport>";
    };
    for (const bool cycle : {false, true}) {
        SCOPED_TRACE(cycle ? "a cycle above" : "its parent missing");
        TempFolder dir;
        WriteParent(dir.Path + "Q.xml");
        std::ofstream(dir.Path + "P.xml", std::ios::binary) << heirOf("G.xml", "PPage");
        if (cycle) std::ofstream(dir.Path + "G.xml", std::ios::binary) << heirOf("P.xml", "GPage");
        TqlrReport r(nullptr);
        Silent(r);
        r.SetParentReport(dir.Path + "Q.xml");
        AddMemo(r.FindObject("Band2"), "Held", "held");
        r.SaveToFile(dir.Path + "S.xml");
        ASSERT_TRUE(r.LoadFromFile(dir.Path + "S.xml"));
        const std::vector<std::string> before = Memos(r);
        const std::string parentBefore = r.ParentReport();
        TqlrComponent* held = r.FindObject("Held");

        r.SetParentReport("P.xml");
        EXPECT_GT(r.Errors()->Count(), 0);
        EXPECT_EQ(r.ParentReport(), parentBefore);
        EXPECT_EQ(r.FindObject("Held"), held);
        EXPECT_EQ(r.FindObject("PPage"), nullptr);
        EXPECT_EQ(Memos(r), before);
        r.SaveToFile(dir.Path + "S.xml");

        TqlrReport fresh(nullptr);
        Silent(fresh);
        ASSERT_TRUE(fresh.LoadFromFile(dir.Path + "S.xml"));
        EXPECT_EQ(fresh.ParentReport(), parentBefore);
        EXPECT_EQ(fresh.FindObject("PPage"), nullptr);
        EXPECT_EQ(Memos(fresh), before);
        EXPECT_NO_THROW(fresh.SaveToFile(dir.Path + "S2.xml"));
    }
}

} // namespace heir_edits
