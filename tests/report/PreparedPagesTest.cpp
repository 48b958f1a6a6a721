// The prepared pages as the engine fills them: the dictionary, objects
// stored as differences and rebuilt, cut and paste, passes and logical page
// numbers, anchors, the outline, the page cache and the swap file.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "PreparedPagesFixture.h"

using namespace qlr;
using qlrtest::PagesFixture;

// AddUnique numbers each base from 1 with one counter shared by upper and lower case, keeping the
// caller's case: m1, m2, then M3; lookups by alias ignore case too, so M1 finds a.
TEST(PreparedDictionary, AliasesOfOneBaseRunFromOne)
{
    TqlrDictionary d;
    // The pointer is only stored and compared, never dereferenced.
    TqlrComponent* a = reinterpret_cast<TqlrComponent*>(0x10);
    EXPECT_EQ(d.AddUnique("m", "Page0.Memo1", a), "m1");
    EXPECT_EQ(d.AddUnique("m", "Page0.Memo2", nullptr), "m2");
    EXPECT_EQ(d.AddUnique("M", "Page0.Memo3", nullptr), "M3");   // aliases ignore case
    EXPECT_EQ(d.AddUnique("b", "Page0.MasterData1", nullptr), "b1");
    EXPECT_EQ(d.GetObject("M1"), a);
    EXPECT_EQ(d.GetSourceName("m2"), "Page0.Memo2");
    EXPECT_EQ(d.GetObject("x1"), nullptr);
    EXPECT_EQ(d.GetSourceName("x1"), "");
    // Seventeen more m entries take m4 to m20, so the next free name is m21, while a base never
    // used starts at q1.
    for (int i = 4; i <= 20; ++i) d.AddUnique("m", "s", nullptr);
    EXPECT_EQ(d.CreateUniqueName("m"), "m21");
    EXPECT_EQ(d.CreateUniqueName("q"), "q1");
}

// AddSourcePage copies the template into a source page and gives the band and both memos aliases,
// recording each source name with the prefix Page0.
TEST(PreparedStore, SourcePageRegistersEveryObjectOnce)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    ASSERT_EQ(f.Pages->SourcePages().size(), 1u);
    EXPECT_EQ(f.Band->AliasName(), "b1");
    EXPECT_EQ(f.Memo->AliasName(), "m1");
    EXPECT_EQ(f.Memo2->AliasName(), "m2");
    EXPECT_EQ(f.Pages->Dictionary().GetSourceName("m2"), "Page0.Memo2");
    // The template and its source copy point at each other.
    TqlrComponent* copy = f.Memo->OriginalComponent();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->OriginalComponent(), f.Memo);
    // The links reach up the tree too: the copy's parent leads back to the template band.
    EXPECT_EQ(copy->Parent()->OriginalComponent(), f.Band);
    EXPECT_EQ(f.Pages->SourcePages()[0]->OriginalComponent(), f.Page);
}

TEST(PreparedStore, ObjectStoredAsItsDifferenceIsRebuiltEqual)
{
    PagesFixture f;
    // The source page is copied before the edits below, so those edits are the difference
    // AddObject must store.
    f.Pages->Initialize();
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Memo->SetText("Total: 10");
    f.Memo->SetBounds(30, 4, 150, 22);
    f.Memo->Frame()->SetTyp({TqlrFrameType::ftLeft, TqlrFrameType::ftBottom});
    f.Memo->Frame()->SetWidth(2);
    f.Memo->SetParentFont(false);
    f.Memo->Font()->SetName("Courier New");
    f.Memo->Font()->SetSize(14);
    f.Band->SetTop(100);
    f.Pages->AddObject(f.Band);
    f.Pages->Finish();

    TqlrXMLItem* page = f.Pages->PagesItem()->Items(0);
    EXPECT_EQ(page->Name(), "page0");
    ASSERT_EQ(page->Count(), 1);
    TqlrXMLItem* band = page->Items(0);
    EXPECT_EQ(band->Name(), "b1");
    ASSERT_EQ(band->Count(), 2);
    EXPECT_EQ(band->Items(0)->Name(), "m1");
    // Only what changed is stored: the unchanged memo has no left, no text.
    EXPECT_EQ(band->Items(1)->Text().find("l="), std::string::npos);
    EXPECT_NE(band->Items(0)->Text().find("Total: 10"), std::string::npos);

    // GetPage rebuilds the page from its source page with the stored differences applied, so
    // unchanged values such as the name and Memo2's text come from the source.
    TqlrReportPage* rebuilt = f.Pages->GetPage(0);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->Name(), "Page1");
    EXPECT_DOUBLE_EQ(static_cast<double>(rebuilt->PaperWidth()), 210.0);
    ASSERT_EQ(rebuilt->Objects().size(), 1u);
    auto* b = dynamic_cast<TqlrMasterData*>(rebuilt->Objects()[0]);
    ASSERT_NE(b, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<double>(b->Top()), 100.0);
    ASSERT_EQ(b->Objects().size(), 2u);
    auto* m = dynamic_cast<TqlrMemoView*>(b->Objects()[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Name(), "Memo1");
    EXPECT_EQ(m->Text(), "Total: 10");
    EXPECT_DOUBLE_EQ(static_cast<double>(m->Left()), 30.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(m->Top()), 4.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(m->Width()), 150.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(m->Height()), 22.0);
    EXPECT_TRUE(m->Frame()->Typ().Contains(TqlrFrameType::ftLeft));
    EXPECT_TRUE(m->Frame()->Typ().Contains(TqlrFrameType::ftBottom));
    EXPECT_FALSE(m->Frame()->Typ().Contains(TqlrFrameType::ftTop));
    EXPECT_DOUBLE_EQ(static_cast<double>(m->Frame()->Width()), 2.0);
    EXPECT_EQ(m->Font()->Name(), "Courier New");
    EXPECT_EQ(m->Font()->Size(), 14);
    auto* m2 = dynamic_cast<TqlrMemoView*>(b->Objects()[1]);
    ASSERT_NE(m2, nullptr);
    EXPECT_EQ(m2->Text(), "second");
    EXPECT_DOUBLE_EQ(static_cast<double>(m2->Left()), 200.0);
}

TEST(PreparedStore, InvisibleObjectsAndTheirChildrenAreLeftOut)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    // Hiding only Memo1 leaves the stored band with one child, Memo2.
    f.Memo->SetVisible(false);
    f.Pages->AddObject(f.Band);
    ASSERT_EQ(f.Pages->PagesItem()->Items(0)->Items(0)->Count(), 1);
    f.Band->SetVisible(false);
    // A hidden band is not stored at all, so the page still holds just the one band added before.
    f.Pages->AddObject(f.Band);
    EXPECT_EQ(f.Pages->GetCurPosition(), 1);
}

TEST(PreparedStore, ObjectWithoutSourceIsStoredWhole)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    // With no source the memo is stored under its class name with all its values, and GetPage
    // builds it from those alone.
    TqlrMemoView loose(nullptr);
    loose.SetText("loose");
    loose.SetBounds(5, 6, 70, 8);
    f.Pages->AddObject(&loose);
    TqlrXMLItem* item = f.Pages->PagesItem()->Items(0)->Items(0);
    EXPECT_EQ(item->Name(), "TqlrMemoView");
    auto* m = dynamic_cast<TqlrMemoView*>(f.Pages->GetPage(0)->Objects().at(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Text(), "loose");
    EXPECT_DOUBLE_EQ(static_cast<double>(m->Width()), 70.0);
}

TEST(PreparedStore, AddToSourcePageGivesRunTimeObjectsASource)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    TqlrMemoView made(nullptr);
    made.SetText("made");
    // AddToSourcePage puts a copy into the last source page under the next free name Memo3 and
    // alias m3, after which the object is stored by that alias like a template object.
    f.Pages->AddToSourcePage(&made);
    ASSERT_NE(made.OriginalComponent(), nullptr);
    EXPECT_EQ(made.AliasName(), "m3");
    EXPECT_EQ(made.OriginalComponent()->Name(), "Memo3");
    made.SetTop(50);
    f.Pages->AddObject(&made);
    EXPECT_EQ(f.Pages->PagesItem()->Items(0)->Items(0)->Name(), "m3");
    auto* m = dynamic_cast<TqlrMemoView*>(f.Pages->GetPage(0)->Objects().at(0));
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<double>(m->Top()), 50.0);

    // The next ones take the lowest free names of the last source page.
    TqlrMemoView second(nullptr), third(nullptr), fourth(nullptr);
    // Memo3 is now taken on that source page, so the next copy gets Memo4.
    f.Pages->AddToSourcePage(&second);
    EXPECT_EQ(second.OriginalComponent()->Name(), "Memo4");
    // A fresh source page copied from the template holds only Memo1 and Memo2, so Memo3 is free
    // again there.
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddToSourcePage(&third);
    EXPECT_EQ(third.OriginalComponent()->Name(), "Memo3");
    // Clear followed by Initialize starts over, and the new source page again yields Memo3.
    f.Pages->Clear();
    f.Pages->Initialize();
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddToSourcePage(&fourth);
    EXPECT_EQ(fourth.OriginalComponent()->Name(), "Memo3");
}

TEST(PreparedStore, CutAndPasteMovesTheBlockKeepingOffsets)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Band->SetTop(10);
    f.Pages->AddObject(f.Band);          // stays
    f.Band->SetTop(40);
    // The block to cut starts here, at position 1; its first item sets the reference point left 0,
    // top 40.
    f.Pages->AddObject(f.Band);          // first of the block: l 0, t 40
    f.Memo->SetLeft(25);
    f.Memo->SetTop(70);
    TqlrMemoView* lone = f.Memo;
    // Moving the memo onto the page makes it a top-level item with its own left and top, not a
    // child of the band.
    lone->SetParent(f.Page);
    f.Pages->AddObject(lone);            // l 25, t 70
    // CutObjects(1) takes each item from position 1 on into a separate store, leaving the first
    // band.
    f.Pages->CutObjects(1);
    EXPECT_EQ(f.Pages->GetCurPosition(), 1);
    f.Pages->AddPage(f.Page);
    // Paste puts the block's first item at 8, 300 and keeps the others' offsets: the memo goes to
    // 25 - 0 + 8 = 33 and 70 - 40 + 300 = 330.
    f.Pages->PasteObjects(8, 300);
    TqlrXMLItem* page = f.Pages->PagesItem()->Items(1);
    ASSERT_EQ(page->Count(), 2);
    EXPECT_EQ(page->Items(0)->Prop("l"), "8");
    EXPECT_EQ(page->Items(0)->Prop("t"), "300");
    EXPECT_EQ(page->Items(1)->Prop("l"), "33");
    EXPECT_EQ(page->Items(1)->Prop("t"), "330");
    // The cut store is gone; a second paste does nothing.
    EXPECT_LT(f.Pages->XMLDoc().Root()->Find("cutted"), 0);
    f.Pages->PasteObjects(0, 0);
    EXPECT_EQ(page->Count(), 2);
}

TEST(PreparedStore, PageCacheKeepsRebuiltPagesOnlyWhenNotRunning)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddPage(f.Page);
    TqlrReportPage* first = f.Pages->GetPage(0);
    // Outside a run the rebuilt page is cached and the same object comes back.
    EXPECT_EQ(f.Pages->GetPage(0), first);
    f.Engine->Running = true;
    // While the engine runs, the page is rebuilt rather than taken from the cache.
    EXPECT_NE(f.Pages->GetPage(0), first);
    f.Engine->Running = false;
    EXPECT_EQ(f.Pages->GetPage(5), nullptr);
    EXPECT_EQ(f.Pages->GetPage(-1), nullptr);

    // The cache is bounded by PagesInCache (but always holds one page).
    f.Pages->ClearPageCache();
    f.Report.PreviewOptions()->PagesInCache = 1;
    f.Pages->GetPage(0);
    // Loading page 1 with room for one page drops page 0.
    f.Pages->GetPage(1);
    EXPECT_EQ(f.Pages->PageCacheCount(), 1);
    // A limit of zero still leaves one page in the cache.
    f.Report.PreviewOptions()->PagesInCache = 0;
    f.Pages->GetPage(0);
    EXPECT_EQ(f.Pages->PageCacheCount(), 1);
}

TEST(PreparedStore, PagesFromTheThirdOnSwapToTheTempFile)
{
    PagesFixture f;
    f.Report.EngineOptions()->UseFileCache = true;
    f.Report.EngineOptions()->MaxMemSize = 0;    // swap at every new page
    f.Pages->Initialize();
    f.Pages->AddSourcePage(f.Page);
    // Each page gets a band whose memo text names the page, so a swapped page can be told apart
    // when it is read back.
    for (int i = 0; i < 3; ++i) {
        f.Pages->AddPage(f.Page);
        f.Memo->SetText("page " + std::to_string(i + 1));
        f.Pages->AddObject(f.Band);
    }
    // Three pages: the two first can never swap and the last stays.
    TqlrXMLItem* pages = f.Pages->PagesItem();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(pages->Items(i)->Loaded()) << i;
    EXPECT_FALSE(pages->Items(1)->Unloadable());
    EXPECT_TRUE(pages->Items(2)->Unloadable());
    EXPECT_TRUE(f.Pages->XMLDoc().TempFileName().empty());

    // The fourth page swaps the pages before the third: none can go.
    f.Pages->AddPage(f.Page);
    EXPECT_TRUE(pages->Items(2)->Loaded());
    f.Pages->AddObject(f.Band);
    f.Pages->AddPage(f.Page);
    // Adding the fifth page writes index 2 out: its children leave memory and the temp file is
    // created, while index 0 and the newest full page, index 3, stay loaded.
    EXPECT_FALSE(pages->Items(2)->Loaded());
    EXPECT_EQ(pages->Items(2)->Count(), 0);
    EXPECT_FALSE(f.Pages->XMLDoc().TempFileName().empty());
    EXPECT_TRUE(pages->Items(0)->Loaded());
    EXPECT_TRUE(pages->Items(3)->Loaded());
    f.Pages->Finish();

    // After Finish, GetPage reads index 2 back from the temp file; its memo still says page 3, set
    // when the loop's i was 2.
    TqlrReportPage* third = f.Pages->GetPage(2);
    ASSERT_NE(third, nullptr);
    auto* m = dynamic_cast<TqlrMemoView*>(third->Objects().at(0)->Objects().at(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Text(), "page 3");
}

// Paging through a preview whose pages live in the swap file: a page let go
// unchanged keeps its place, so the file stops growing; a changed page is
// shown changed after paging through again.
TEST(PreparedStore, UnchangedPagesKeepTheirPlaceInTheSwapFile)
{
    PagesFixture f;
    f.Report.EngineOptions()->UseFileCache = true;
    f.Report.EngineOptions()->MaxMemSize = 0;
    // Four cached pages against forty stored ones means each pass through the preview keeps
    // evicting and reloading pages.
    f.Report.PreviewOptions()->PagesInCache = 4;
    f.Pages->Initialize();
    f.Pages->AddSourcePage(f.Page);
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        f.Pages->AddPage(f.Page);
        // Each memo gets 500 padding characters so a page written again would add a clear amount
        // to the file size.
        f.Memo->SetText("page " + std::to_string(i) + std::string(500, 'x'));
        f.Pages->AddObject(f.Band);
    }
    f.Pages->Finish();
    auto swapSize = [&] { return std::filesystem::file_size(f.Pages->XMLDoc().TempFileName()); };
    auto pageThrough = [&] {
        // ASSERT_NE inside the lambda returns only from the lambda; a null page still fails the
        // test but the remaining calls run.
        for (int i = 0; i < n; ++i) ASSERT_NE(f.Pages->GetPage(i), nullptr);
    };
    // The pages the run left in memory are written once, by the first pass.
    pageThrough();
    pageThrough();
    // The size after the two warm-up passes is the baseline; two more passes must leave it the
    // same.
    const auto once = swapSize();
    pageThrough();
    pageThrough();
    EXPECT_EQ(swapSize(), once);

    TqlrReportPage* changed = f.Pages->GetPage(10);
    for (TqlrComponent* c : changed->AllObjects())
        if (auto* m = dynamic_cast<TqlrMemoView*>(c)) m->SetText("changed");
    // ModifyPage stores the edited page back under index 10, so a later GetPage, after a full pass
    // through the other pages, must show the new text.
    f.Pages->ModifyPage(10, changed);
    pageThrough();
    bool shown = false;
    for (TqlrComponent* c : f.Pages->GetPage(10)->AllObjects())
        if (auto* m = dynamic_cast<TqlrMemoView*>(c)) shown = shown || m->Text() == "changed";
    EXPECT_TRUE(shown);
}

TEST(PreparedStore, AnchorsOfUnknownTextGoToPageOne)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    // An unknown anchor gives page 1, even before any page exists; page numbers here count from 1.
    EXPECT_EQ(f.Pages->GetAnchorPage("nowhere"), 1);
    f.Pages->AddPage(f.Page);
    f.Engine->CurY = 40.6L;
    // AddAnchor records the current page and the engine's CurY, so this anchor lands on page 1
    // with top 40.6 stored rounded as 41.
    f.Pages->AddAnchor("first");
    f.Pages->AddPage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Engine->CurY = 12;
    f.Pages->AddAnchor("Third");
    // The two anchors differ only in case; lookup ignores case and FindAnchor returns the later
    // one.
    f.Pages->AddAnchor("third");
    EXPECT_EQ(f.Pages->GetAnchorPage("first"), 1);
    EXPECT_EQ(f.Pages->GetAnchorPage("THIRD"), 3);
    EXPECT_EQ(f.Pages->GetAnchorPage("nowhere"), 1);
    ASSERT_NE(f.Pages->FindAnchor("first"), nullptr);
    EXPECT_EQ(f.Pages->FindAnchor("first")->Prop("top"), "41");
    EXPECT_EQ(f.Pages->FindAnchor("third")->Prop("text"), "third");    // the last one
    EXPECT_EQ(f.Pages->GetAnchorCurPosition(), 2);
    // The anchors after position 0 move to the next page, top 100 on.
    f.Pages->ShiftAnchors(0, 100);
    EXPECT_EQ(f.Pages->GetAnchorPage("first"), 1);
    EXPECT_EQ(f.Pages->GetAnchorPage("third"), 4);
    EXPECT_EQ(f.Pages->FindAnchor("third")->Prop("top"), "100");
}

TEST(PreparedStore, LogicalPageNumbersAcrossATwoPassRun)
{
    PagesFixture f;
    f.Report.EngineOptions()->DoublePass = true;
    // FinalPass false marks this as the first of the two passes, in which the logical numbers are
    // recorded.
    f.Engine->FinalPass = false;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->BeginPass();
    // A group of two pages, then a group of one.
    f.Pages->AddPage(f.Page);
    f.Pages->AddPage(f.Page);
    // ResetLogicalPageNumber closes the group and fills in its total, so both pages get t 2.
    f.Pages->ResetLogicalPageNumber();
    f.Pages->AddPage(f.Page);
    f.Pages->ResetLogicalPageNumber();
    TqlrXMLItem* numbers = f.Pages->XMLDoc().Root()->FindItem("logicalpagenumbers");
    ASSERT_EQ(numbers->Count(), 3);
    EXPECT_EQ(numbers->Items(0)->Text(), "n=\"1\" t=\"2\"");
    EXPECT_EQ(numbers->Items(1)->Text(), "n=\"2\" t=\"2\"");
    EXPECT_EQ(numbers->Items(2)->Text(), "n=\"1\" t=\"1\"");

    // The final pass writes over the pages and keeps the first pass's numbers.
    f.Engine->FinalPass = true;
    // ClearFirstPassPages empties the pages but keeps the logicalpagenumbers node with its three
    // entries.
    f.Pages->ClearFirstPassPages();
    EXPECT_EQ(f.Pages->GetCount(), 0);
    // apAdd makes the next AddPage append; the write-over test shows it falls back to apWriteOver
    // after one page.
    f.Pages->AddPageAction = TqlrAddPageAction::apAdd;
    f.Pages->AddPage(f.Page);
    f.Pages->AddPage(f.Page);
    // The numbers are read from the first pass's entries: the second page of a group of two.
    EXPECT_EQ(f.Pages->GetLogicalPageNo(), 2);
    EXPECT_EQ(f.Pages->GetLogicalTotalPages(), 2);
    f.Pages->ResetLogicalPageNumber();
    f.Pages->AddPage(f.Page);
    f.Pages->ResetLogicalPageNumber();
    // The final pass adds no entries and leaves the recorded ones as they were.
    EXPECT_EQ(numbers->Count(), 3);
    EXPECT_EQ(f.Pages->GetLogicalPageNo(), 1);
    EXPECT_EQ(f.Pages->GetLogicalTotalPages(), 1);
    EXPECT_EQ(numbers->Items(1)->Text(), "n=\"2\" t=\"2\"");
}

TEST(PreparedStore, PassesKeepWhatCameBeforeTheSecondPass)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    f.Pages->Outline()->AddItem("before", 0);
    f.Pages->Outline()->LevelRoot();
    // BeginPass marks where the pass starts: page 0, and object 1 because one band is already on
    // that page.
    f.Pages->BeginPass();
    EXPECT_EQ(f.Pages->FirstPageIndex, 0);
    EXPECT_EQ(f.Pages->FirstObjectIndex, 1);
    f.Pages->AddObject(f.Band);
    f.Pages->AddPage(f.Page);
    f.Pages->AddObject(f.Band);
    f.Pages->Outline()->AddItem("pass", 0);
    // ClearFirstPassPages drops what the pass added, the second object, the second page and the
    // pass outline item, back to what stood before BeginPass.
    f.Pages->ClearFirstPassPages();
    EXPECT_EQ(f.Pages->GetCount(), 1);
    EXPECT_EQ(f.Pages->CurPage, 0);
    EXPECT_EQ(f.Pages->GetCurPosition(), 1);
    f.Pages->Outline()->LevelRoot();
    EXPECT_EQ(f.Pages->Outline()->GetCount(), 1);
}

TEST(PreparedStore, WriteOverReusesPagesUnlessAdding)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Pages->AddPage(f.Page);
    // With CurPage at -1 the next AddPage writes over page 0 instead of adding one.
    f.Pages->CurPage = -1;
    f.Pages->AddPage(f.Page);             // writes over page 0
    EXPECT_EQ(f.Pages->GetCount(), 2);
    EXPECT_EQ(f.Pages->CurPage, 0);
    f.Pages->AddPageAction = TqlrAddPageAction::apAdd;
    f.Pages->AddPage(f.Page);
    EXPECT_EQ(f.Pages->GetCount(), 3);
    EXPECT_EQ(f.Pages->CurPage, 2);
    EXPECT_EQ(f.Pages->AddPageAction, TqlrAddPageAction::apWriteOver);
}

// A page whose template was never registered has no source page: it is
// rebuilt on a plain page and its size comes from that page.
TEST(PreparedStore, PageWithoutSourcePageTakesItsOwnSize)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    TqlrReportPage other(nullptr);
    f.Pages->AddPage(&other);
    // A page with no source page gets the index -1 in its name.
    EXPECT_EQ(f.Pages->PagesItem()->Items(0)->Name(), "page-1");
    TqlrMemoView loose(nullptr);
    loose.SetText("x");
    f.Pages->AddObject(&loose);
    TqlrReportPage* page = f.Pages->GetPage(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Objects().size(), 1u);
    gui::TPoint size = f.Pages->GetPageSize(0);
    // The size is the rebuilt page's paper size scaled by fr01cm and rounded.
    EXPECT_EQ(size.X, static_cast<int>(std::lround(static_cast<double>(page->PaperWidth() * fr01cm))));
    EXPECT_EQ(size.Y, static_cast<int>(std::lround(static_cast<double>(page->PaperHeight() * fr01cm))));
    EXPECT_GT(size.X, 0);
}

TEST(PreparedStore, PageSizeComesFromTheSourcePage)
{
    PagesFixture f;
    f.Page->SetOrientation(gui::TPrinterOrientation::poLandscape);
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    gui::TPoint size = f.Pages->GetPageSize(0);
    // Landscape puts 297 across and 210 down, each scaled by 3.77953 and rounded.
    EXPECT_EQ(size.X, static_cast<int>(std::lround(297 * 3.77953)));
    EXPECT_EQ(size.Y, static_cast<int>(std::lround(210 * 3.77953)));
    EXPECT_EQ(f.Pages->GetPageSize(1).X, 0);
    // After UpdatePageDimensions page 0 reports the new height, and its paper height converted
    // back with fr01cm rounds to the same 700.
    f.Pages->UpdatePageDimensions(f.Page, 500, 700);
    EXPECT_EQ(f.Pages->GetPageSize(0).Y, 700);
    EXPECT_EQ(f.Pages->GetPage(0)->PaperSize(), 256);
    EXPECT_EQ(static_cast<int>(std::lround(static_cast<double>(f.Pages->GetPage(0)->PaperHeight() * fr01cm))), 700);
}

TEST(PreparedStore, LastYAndBandExists)
{
    PagesFixture f;
    auto* footer = new TqlrPageFooter(f.Page);
    footer->SetName("PageFooter1");
    footer->SetBounds(0, 900, 700, 30);
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    EXPECT_FALSE(f.Pages->BandExists(f.Band));
    f.Band->SetTop(60);                   // height 40
    f.Pages->AddObject(f.Band);
    f.Pages->AddObject(footer);
    EXPECT_TRUE(f.Pages->BandExists(f.Band));
    EXPECT_TRUE(f.Pages->BandExists(footer));
    // The band's bottom, 60 + 40 = 100, is the last Y; the footer at 900 is not counted.
    EXPECT_DOUBLE_EQ(static_cast<double>(f.Pages->GetLastY()), 100.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(f.Pages->GetLastY(300)), 0.0);
}

TEST(PreparedOutline, NestedItemsAndShifting)
{
    PagesFixture f;
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    TqlrCustomOutline* o = f.Pages->Outline();
    o->LevelRoot();
    // AddItem adds a child at the current level and steps into it, so Row 1 sits under Group A;
    // LevelUp steps back out.
    o->AddItem("Group A", 10);
    o->AddItem("Row 1", 20);
    o->LevelUp();
    // keepFrom is the position reached after Row 1; what follows it is what ShiftItems moves.
    TqlrXMLItem* keepFrom = o->GetCurPosition();
    o->AddItem("Row 2", 50);
    o->AddItem("Detail", 55);
    o->LevelUp();
    o->LevelUp();
    o->AddItem("Row 3", 70);
    o->LevelUp();
    o->LevelRoot();
    EXPECT_EQ(o->GetCount(), 1);
    std::string text;
    int page = -5, top = -5;
    o->GetItem(0, text, page, top);
    EXPECT_EQ(text, "Group A");
    EXPECT_EQ(page, 0);
    EXPECT_EQ(top, 10);
    o->LevelDown(0);
    EXPECT_EQ(o->GetCount(), 3);
    // Every node recorded after Row 1 (Row 2 with its detail, Row 3) moves
    // to the next page, Row 2 to the top 5.
    o->ShiftItems(keepFrom, 5);
    o->GetItem(1, text, page, top);
    EXPECT_EQ(text, "Row 2");
    EXPECT_EQ(page, 1);
    // Each moved node keeps its offset from Row 2's old top 50: Row 3 goes from 70 to 70 - 50 + 5
    // = 25 and Detail from 55 to 10.
    EXPECT_EQ(top, 5);
    o->GetItem(2, text, page, top);
    EXPECT_EQ(text, "Row 3");
    EXPECT_EQ(page, 1);
    EXPECT_EQ(top, 25);
    o->LevelDown(1);
    o->GetItem(0, text, page, top);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(top, 10);
    o->ShiftItems(nullptr, 0);    // nothing
}
