// Outlines a caller builds as deep as they may go and deeper, walked by
// AddFrom, saving and moving nodes to a new page; and prepared pages appended
// to themselves.
#include <gtest/gtest.h>

#include <string>

#include "PreparedPagesFixture.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace outline_depth_test {

using namespace qlr;
using qlrtest::PagesFixture;
using qlrtest::Saved;

namespace {

TqlrMemoView* MemoAt(TqlrComponent* parent, std::size_t i)
{
    return dynamic_cast<TqlrMemoView*>(parent->Objects().at(i));
}

void AddPages(PagesFixture& f, int n)
{
    f.Pages->AddSourcePage(f.Page);
    for (int i = 0; i < n; ++i) {
        f.Pages->AddPage(f.Page);
        f.Memo->SetText("page " + std::to_string(i));
        f.Pages->AddObject(f.Band);
    }
}

// The levels of the outline's first branch.
int FirstBranchDepth(TqlrCustomOutline* o)
{
    o->LevelRoot();
    int depth = 0;
    for (; o->GetCount() > 0; ++depth) o->LevelDown(0);
    o->LevelRoot();
    return depth;
}

// Nodes AddItem nests under one another until it refuses; the number built
// and the refusal's message.
std::pair<int, std::string> AddNested(TqlrCustomOutline* o, int depth)
{
    o->LevelRoot();
    int built = 0;
    try {
        for (; built < depth; ++built) o->AddItem("o" + std::to_string(built), built);
    } catch (const rtl::Exception& e) {
        return {built, e.Message()};
    }
    return {built, ""};
}

// A chain of nodes made in the outline's document by hand, under the
// current node, where no AddItem would nest them.
void AddHandBuiltChain(TqlrCustomOutline* o, int depth)
{
    TqlrXMLItem* item = o->CurItem;
    for (int i = 0; i < depth; ++i) {
        item = item->Add();
        item->SetName("item");
        item->SetProp("text", "h" + std::to_string(i));
        item->SetProp("page", "0");
        item->SetProp("top", "0");
    }
}

} // namespace

// AddItem refuses a node at the depth the reader and the writer refuse, with
// the reader's error: the outline built up to it is saved, read back and
// appended to another report whole.  Deeper outlines crashed AddFrom.
TEST(OutlineDepth, AddItemRefusesWhatTheWriterWouldAndTheRestSavesAndAppends)
{
    for (const int depth : {600, 100000}) {
        SCOPED_TRACE(depth);
        PagesFixture f;
        AddPages(f, 2);
        const auto [built, refusal] = AddNested(f.Pages->Outline(), depth);
        EXPECT_EQ(built, kOutlineMaxDepth);
        EXPECT_EQ(refusal, kXMLTooDeepMessage);
        ASSERT_EQ(FirstBranchDepth(f.Pages->Outline()), kOutlineMaxDepth);

        PagesFixture read;
        rtl::TMemoryStream ms;
        ms.WriteString(Saved(f.Pages));
        ms.SetPosition(0);
        read.Pages->LoadFromStream(ms, false);
        EXPECT_EQ(FirstBranchDepth(read.Pages->Outline()), kOutlineMaxDepth);

        PagesFixture into;
        AddPages(into, 1);
        into.Pages->AddFrom(&f.Report);
        EXPECT_EQ(into.Pages->GetCount(), 3);
        TqlrCustomOutline* o = into.Pages->Outline();
        EXPECT_EQ(FirstBranchDepth(o), kOutlineMaxDepth);
        for (int level = 0; level < kOutlineMaxDepth; ++level) o->LevelDown(0);
        o->LevelUp();
        std::string text;
        int page = -1, top = -1;
        o->GetItem(0, text, page, top);
        EXPECT_EQ(text, "o" + std::to_string(kOutlineMaxDepth - 1));
        EXPECT_EQ(page, 1 + 1);
        EXPECT_EQ(top, kOutlineMaxDepth - 1);
    }
}

// An outline made deeper by hand in its document is refused by AddFrom with
// the reader's error before the target changes (it crashed at 100,000 levels
// and was copied at 600, an outline no writer takes).
TEST(OutlineDepth, AddFromRefusesAHandBuiltOutlineDeeperThanADocumentAndChangesNothing)
{
    for (const int depth : {kOutlineMaxDepth + 1, 600, 100000}) {
        SCOPED_TRACE(depth);
        PagesFixture f;
        AddPages(f, 1);
        f.Pages->Outline()->LevelRoot();
        AddHandBuiltChain(f.Pages->Outline(), depth);
        PagesFixture into;
        AddPages(into, 1);
        into.Pages->AddAnchor("kept");
        const std::string before = Saved(into.Pages);
        try {
            into.Pages->AddFrom(&f.Report);
            ADD_FAILURE() << "AddFrom took an outline " << depth << " deep";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), kXMLTooDeepMessage);
        }
        EXPECT_EQ(into.Pages->GetCount(), 1);
        EXPECT_EQ(Saved(into.Pages), before);
    }
    // At the limit the hand-built outline is appended.
    PagesFixture f;
    AddPages(f, 1);
    f.Pages->Outline()->LevelRoot();
    AddHandBuiltChain(f.Pages->Outline(), kOutlineMaxDepth);
    PagesFixture into;
    AddPages(into, 1);
    into.Pages->AddFrom(&f.Report);
    EXPECT_EQ(FirstBranchDepth(into.Pages->Outline()), kOutlineMaxDepth);
}

// Moving the nodes after a kept band to the next page reaches every node of
// a hand-built 1,000,000-level branch (the walk crashed).
TEST(OutlineDepth, ShiftItemsMovesEveryNodeOfADeepBranch)
{
    constexpr int kDepth = 1000000;
    PagesFixture f;
    AddPages(f, 1);
    TqlrCustomOutline* o = f.Pages->Outline();
    o->LevelRoot();
    o->AddItem("kept", 5);
    o->LevelUp();
    TqlrXMLItem* kept = o->GetCurPosition();
    TqlrXMLItem* item = o->CurItem;
    for (int i = 0; i < kDepth; ++i) (item = item->Add())->SetName("item");
    o->ShiftItems(kept, 30);
    int nodes = 0;
    for (item = o->CurItem->Items(1); item; item = item->Count() > 0 ? item->Items(0) : nullptr, ++nodes)
        if (item->Prop("page") != "1" || item->Prop("top") != "30") break;
    EXPECT_EQ(nodes, kDepth);
    EXPECT_EQ(kept->Prop("page"), "0");
    EXPECT_EQ(kept->Prop("top"), "5");
}

// AddFrom of the report's own pages appends a copy of each page, anchor and
// outline node, their pages moved past the pages there were (it did nothing).
TEST(OutlineDepth, AddFromOwnReportAppendsACopyOfItsPages)
{
    PagesFixture f;
    AddPages(f, 2);
    f.Pages->AddAnchor("second");
    TqlrCustomOutline* o = f.Pages->Outline();
    o->LevelRoot();
    o->AddItem("part", 7);
    o->AddItem("section", 8);
    o->LevelRoot();

    f.Pages->AddFrom(&f.Report);

    ASSERT_EQ(f.Pages->GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(MemoAt(f.Pages->GetPage(i)->Objects().at(0), 0)->Text(), "page " + std::to_string(i % 2)) << i;
    EXPECT_EQ(f.Pages->GetAnchorCurPosition(), 1);
    EXPECT_EQ(f.Pages->GetAnchorPage("second"), 2 + 2);
    o->LevelRoot();
    ASSERT_EQ(o->GetCount(), 2);
    std::string text;
    int page = -1, top = -1;
    o->GetItem(1, text, page, top);
    EXPECT_EQ(text, "part");
    EXPECT_EQ(page, 1 + 2);
    EXPECT_EQ(top, 7);
    o->LevelDown(1);
    ASSERT_EQ(o->GetCount(), 1);
    o->GetItem(0, text, page, top);
    EXPECT_EQ(text, "section");
    EXPECT_EQ(page, 1 + 2);
    o->LevelDown(0);
    EXPECT_EQ(o->GetCount(), 0);

    // The appended copy is saved and read back with the rest.
    PagesFixture read;
    rtl::TMemoryStream ms;
    ms.WriteString(Saved(f.Pages));
    ms.SetPosition(0);
    read.Pages->LoadFromStream(ms, false);
    EXPECT_EQ(read.Pages->GetCount(), 4);
    EXPECT_EQ(MemoAt(read.Pages->GetPage(3)->Objects().at(0), 0)->Text(), "page 1");
}

} // namespace outline_depth_test
