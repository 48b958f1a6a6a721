// The preview control and the preview window over real prepared pages: zoom
// rules and the zoom box, page numbers and keys, deleting pages, the page
// count while pages are prepared, the tool bar from the preview buttons,
// the export menu, closing while preparing, the failed refresh and a
// picture of the window with a two-page report.
#include <gtest/gtest.h>

#include <limits>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Exceptions.h"
#include "report/qlrClassPages.h"
#include "report/qlrDsgnIntf.h"
#include "report/qlrOutputServices.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "reportout/qlrFileDialogs.h"
#include "reportout/qlrPreviewForm.h"
#include "reportout/qlrPrintDialog.h"
#include "reportout/qlrPrinter.h"
#include "tests/common/TestPaths.h"
#include "tests/report/RefusalModes.h"

using namespace qlr;

namespace {

// An engine whose run adds N prepared pages (or raises), reporting each.
class PagesEngine : public TqlrCustomEngine {
public:
    using TqlrCustomEngine::TqlrCustomEngine;
    std::function<bool()> OnRun;
    void EndPage() override {}
    void NewColumn() override {}
    void NewPage() override {}
    long double FreeSpace() override { return 0; }
    rtl::Variant GetAggregateValue(const std::string&, const std::string&, rtl::TObject*, int) override
    {
        return rtl::Variant();
    }
    bool Run() override { return OnRun ? OnRun() : true; }
};

// A report of A4 pages, each with one memo reading "Page N of the list".
struct PreviewFixture : ::testing::Test {
    TqlrReport Report{nullptr};
    PagesEngine* Engine = nullptr;
    TqlrPreviewPages* Pages = nullptr;
    TqlrReportPage* Page = nullptr;
    TqlrMemoView* Memo = nullptr;
    // A group added below the memo of every page, when set.
    TqlrGroupHeader* Group = nullptr;
    TqlrPreviewForm* Form = nullptr;

    PreviewFixture()
    {
        auto e = std::make_unique<PagesEngine>(&Report);
        Engine = e.get();
        Report.SetEngine(std::move(e));
        Pages = dynamic_cast<TqlrPreviewPages*>(Report.PreviewPages());
        Report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        Report.ReportOptions()->Name = "Contacts of the eclipse";
        Page = new TqlrReportPage(&Report);
        Page->SetName("Page1");
        Page->SetPaperSize(9);
        Page->SetLeftMargin(10);
        Page->SetRightMargin(10);
        Page->SetTopMargin(10);
        Page->SetBottomMargin(10);
        auto* band = new TqlrMasterData(Page);
        band->SetName("MasterData1");
        band->SetBounds(0, 0, 700, 40);
        Memo = new TqlrMemoView(band);
        Memo->SetName("Memo1");
        Memo->SetBounds(20, 20, 400, 30);
        Memo->Font()->SetSize(16);
        Engine->OnRun = [this] {
            Fill(2);
            return true;
        };
    }
    ~PreviewFixture() override { delete Form; }

    // The prepared pages of n pages, each reported as the engine does.
    void Fill(int n)
    {
        Pages->Initialize();
        Pages->AddSourcePage(Page);
        for (int i = 0; i < n; ++i) {
            Pages->AddPage(Page);
            Memo->SetText("Page " + std::to_string(i + 1) + " of the list");
            Pages->AddObject(Memo);
            if (Group) Pages->AddObject(Group);
        }
        Pages->Finish();
    }

    void Open(int pages, int width = 803, int height = 584)
    {
        Fill(pages);
        Form = new TqlrPreviewForm(nullptr);
        Form->SetBounds(0, 0, width, height);
        Report.SetPreview(Form->Preview());
        Form->Init();
        Form->SetWindowState(gui::TWindowState::wsNormal);
        Form->SetBounds(0, 0, width, height);
    }
    TqlrPreview* P() const { return Form->Preview(); }
};

TEST_F(PreviewFixture, ZoomRulesAndTheZoomBox)
{
    Open(3);
    P()->SetZoomMode(TqlrZoomMode::zmWholePage);
    P()->SetZoom(0.1L);
    EXPECT_EQ(P()->Zoom(), 0.25L);
    EXPECT_EQ(P()->ZoomMode(), TqlrZoomMode::zmDefault);
    // NaN is no zoom: the one shown stays; infinity is capped like any large zoom.
    P()->SetZoom(std::numeric_limits<long double>::quiet_NaN());
    EXPECT_EQ(P()->Zoom(), 0.25L);
    P()->SetZoom(std::numeric_limits<long double>::infinity());
    EXPECT_TRUE(std::isfinite(P()->Zoom()));
    EXPECT_GE(P()->Zoom(), 0.25L);
    P()->Repaint();

    P()->SetZoom(0.35L);
    P()->MouseWheelScroll(-120, false, true);
    EXPECT_NEAR(static_cast<double>(P()->Zoom()), 0.3, 1e-9);
    P()->MouseWheelScroll(-120, false, true);
    EXPECT_NEAR(static_cast<double>(P()->Zoom()), 0.3, 1e-9);

    // Typed zoom texts, then the posted message shows the zoom.
    const struct {
        const char* typed;
        double zoom;
        const char* shown;
    } cases[] = {{"150 %", 1.5, "150%"}, {"10", 0.25, "25%"}, {"75", 0.75, "75%"}};
    for (const auto& c : cases) {
        Form->ZoomCB->SetText(c.typed);
        gui::sim::KeyDown(gui::VK_RETURN, {}, Form->ZoomCB->Edit());
        gui::Application->ProcessMessages();
        EXPECT_NEAR(static_cast<double>(P()->Zoom()), c.zoom, 1e-9) << c.typed;
        EXPECT_EQ(Form->ZoomCB->Text(), c.shown) << c.typed;
        // The shown zoom fits the box's edit, three digits too.
        gui::TBitmap measure(8, 8);
        measure.Canvas()->Font()->Assign(Form->ZoomCB->Edit()->Font());
        EXPECT_LE(measure.Canvas()->TextWidth(c.shown) + 6, Form->ZoomCB->Edit()->Width()) << c.shown;
    }
    Form->ZoomCB->SetText("abc");
    EXPECT_THROW(Form->ZoomEntered(), rtl::Exception);
    EXPECT_NEAR(static_cast<double>(P()->Zoom()), 0.75, 1e-9);
}


// A zoom kept in the report's preview settings (a stored template may hold
// any number) follows the rules of SetZoom when the preview opens: NaN
// leaves the preview's own zoom, below a quarter is a quarter, and the
// pages are painted.
TEST_F(PreviewFixture, AZoomFromTheReportsSettingsFollowsTheZoomRules)
{
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    for (long double stored : {nan, 0.0L, -3.0L, inf, -inf}) {
        Report.PreviewOptions()->Zoom = stored;
        Report.PreviewOptions()->ZoomMode = TqlrZoomMode::zmDefault;
        Open(2);
        const long double zoom = P()->Zoom();
        EXPECT_TRUE(std::isfinite(zoom)) << static_cast<double>(stored);
        EXPECT_GE(zoom, 0.25L) << static_cast<double>(stored);
        auto image = P()->GetImage();
        int white = 0;
        for (int y = 0; y < image->Height(); y += 4)
            for (int x = 0; x < image->Width(); x += 4)
                if ((image->Canvas()->Pixels(x, y) & 0xFFFFFF) == 0xFFFFFF) ++white;
        EXPECT_GT(white, 100) << "a page is painted at the zoom from " << static_cast<double>(stored);
        delete Form;
        Form = nullptr;
    }
}
TEST_F(PreviewFixture, WholePageAndPageWidthFollowTheWorkspace)
{
    Open(2);
    P()->SetAlign(gui::TAlign::alNone);
    P()->SetBounds(0, 0, 600, 800);
    const gui::TPoint s = Pages->GetPageSize(0);
    ASSERT_GT(s.Y, 0);
    TqlrPreviewWorkspace* ws = P()->Workspace();
    const int sbw = ws->VertScrollBar()->Width();
    P()->SetZoomMode(TqlrZoomMode::zmPageWidth);
    EXPECT_NEAR(static_cast<double>(P()->Zoom()), double(ws->Width() - sbw - 26) / s.X, 1e-9);
    // A4 is taller than 600 x 800 is wide: the height decides.
    P()->SetZoomMode(TqlrZoomMode::zmWholePage);
    EXPECT_NEAR(static_cast<double>(P()->Zoom()), double(ws->Height() - 26) / s.Y, 1e-9);
}

// The horizontal bar shows only while the laid-out pages are wider than
// the view: not for a whole page or the page width, but for a zoom that
// makes a page wider than the window.
TEST_F(PreviewFixture, HorizontalBarOnlyForPagesWiderThanTheView)
{
    Open(2, 900, 700);
    Form->Show();
    TqlrPreviewWorkspace* ws = P()->Workspace();
    const auto dir = tectest::SnapshotDir();
    struct Case {
        const char* what;
        TqlrZoomMode mode;
        long double zoom;
        bool bar;
    };
    const Case cases[] = {
        {"whole-page", TqlrZoomMode::zmWholePage, 0, false},
        {"page-width", TqlrZoomMode::zmPageWidth, 0, false},
        {"zoom-75", TqlrZoomMode::zmDefault, 0.75L, false},
        {"zoom-200", TqlrZoomMode::zmDefault, 2, true},
    };
    for (const Case& c : cases) {
        if (c.mode == TqlrZoomMode::zmDefault)
            P()->SetZoom(c.zoom);
        else
            P()->SetZoomMode(c.mode);
        gui::Application->ProcessMessages();
        EXPECT_EQ(ws->HorzScrollBar()->Visible(), c.bar) << c.what;
        EXPECT_EQ(ws->HorzRange() > ws->ViewWidth(), c.bar) << c.what;
        EXPECT_EQ(ws->HorzPage(), ws->ViewWidth()) << c.what;
        EXPECT_EQ(ws->VertPage(), ws->ViewHeight()) << c.what;
        EXPECT_EQ(ws->VertScrollBar()->Visible(), ws->VertRange() > ws->ViewHeight()) << c.what;
        // In the picture: the workspace's grey runs down to its bottom
        // edge, or the bar covers it.
        auto shot = Form->GetFormImage();
        const gui::TPoint o = ws->ClientToScreen({0, 0}), f = Form->ClientToScreen({0, 0});
        const gui::TColor corner = shot->Canvas()->Pixels(o.X - f.X + 4, o.Y - f.Y + ws->ClientHeight() - 3);
        EXPECT_EQ(corner == gui::ColorToRGB(ws->BackColor), !c.bar) << c.what;
        const std::string name = std::string("preview-bars-") + c.what + ".png";
        gui::TPngImage png;
        png.Assign(shot.get());
        png.SaveToFile((dir / name).string());
    }
    Form->Hide();
}

// Pages are centred in the width the view shows: the whole width when the
// vertical bar hides (a whole page), the width beside it when it shows.
// (The layout width's 26 pixels against the 10-pixel page gap leave the
// page 3 pixels left of the middle.)
TEST_F(PreviewFixture, PagesCentredInTheWidthTheViewShows)
{
    Open(1, 900, 700);
    Form->Show();
    TqlrPreviewWorkspace* ws = P()->Workspace();
    struct Case {
        const char* what;
        TqlrZoomMode mode;
        long double zoom;
        bool vertBar;
    };
    const Case cases[] = {
        {"whole page", TqlrZoomMode::zmWholePage, 0, false},
        {"zoom 75", TqlrZoomMode::zmDefault, 0.75L, true},
    };
    for (const Case& c : cases) {
        if (c.mode == TqlrZoomMode::zmDefault)
            P()->SetZoom(c.zoom);
        else
            P()->SetZoomMode(c.mode);
        P()->First();
        gui::Application->ProcessMessages();
        ASSERT_EQ(ws->VertScrollBar()->Visible(), c.vertBar) << c.what;
        // The white of the page across its middle row, in the picture.
        auto shot = Form->GetFormImage();
        const gui::TPoint o = ws->ClientToScreen({0, 0}), f = Form->ClientToScreen({0, 0});
        const int y = o.Y - f.Y + ws->ViewHeight() / 2;   // the page's blank middle
        int first = -1, last = -1;
        for (int x = 0; x < ws->ViewWidth(); ++x)
            if (shot->Canvas()->Pixels(o.X - f.X + x, y) == gui::clWhite) {
                if (first < 0) first = x;
                last = x;
            }
        ASSERT_GE(first, 0) << c.what;
        // Off the middle by the few pixels the page gap leaves: less than
        // half a bar.
        const int leftGap = first, rightGap = ws->ViewWidth() - 1 - last;
        EXPECT_LT(std::abs(leftGap - rightGap) / 2.0, ws->VertScrollBar()->Width() / 2.0)
            << c.what << ": " << leftGap << " left, " << rightGap << " right";
    }
    Form->Hide();
}

TEST_F(PreviewFixture, PageNumbersKeysAndDeletes)
{
    Open(5);
    std::vector<int> changes;
    P()->OnPageChanged = [&](TqlrPreview*, int n) { changes.push_back(n); };
    const struct {
        int set, expect;
    } clamp[] = {{0, 1}, {-3, 1}, {3, 3}, {9, 5}};
    for (const auto& c : clamp) {
        P()->SetPageNo(c.set);
        EXPECT_EQ(P()->PageNo(), c.expect) << c.set;
    }
    EXPECT_EQ(Form->PageE->Text(), "5");
    EXPECT_EQ(Form->StatusBar->Panels(0)->Text(), "Page 5 of 5");

    // Ctrl+Page Down on the last page still reports the page.
    changes.clear();
    gui::sim::KeyDown(gui::VK_NEXT, {gui::TShiftStateItem::ssCtrl}, P());
    EXPECT_EQ(P()->PageNo(), 5);
    EXPECT_EQ(changes, std::vector<int>{5});
    gui::sim::KeyDown(gui::VK_HOME, {}, P());
    EXPECT_EQ(P()->PageNo(), 1);
    gui::sim::KeyDown(gui::VK_END, {}, P());
    EXPECT_EQ(P()->PageNo(), 5);
    P()->Workspace()->SetVertPosition(1000);
    const int v = P()->Workspace()->VertPosition();
    gui::sim::KeyDown(gui::VK_DOWN, {}, P());
    EXPECT_EQ(P()->Workspace()->VertPosition(), v + 8);
    gui::sim::KeyDown(gui::VK_PRIOR, {}, P());
    EXPECT_EQ(P()->Workspace()->VertPosition(), v + 8 - 300);

    // The page box.
    Form->PageE->SetText("2");
    gui::sim::KeyDown(gui::VK_RETURN, {}, Form->PageE);
    EXPECT_EQ(P()->PageNo(), 2);
    Form->PageE->SetText("");
    EXPECT_THROW(Form->PageEntered(), rtl::Exception);
    EXPECT_EQ(P()->PageNo(), 2);

    // Deleting page 2 of 5 keeps page 2; page 4 of 5 leaves page 3.
    P()->DeletePage();
    EXPECT_EQ(P()->PageCount(), 4);
    EXPECT_EQ(P()->PageNo(), 2);
    P()->SetPageNo(4);
    P()->DeletePage();
    EXPECT_EQ(P()->PageNo(), 3);

    // An empty preview: page 0.
    P()->Clear();
    EXPECT_EQ(P()->PageCount(), 0);
    P()->SetPageNo(0);
    EXPECT_EQ(P()->PageNo(), 0);
}

TEST_F(PreviewFixture, PreparationRefreshesEveryFiftyPagesAndCancelsOnEscape)
{
    Open(0);
    uint32_t now = 1000;
    TqlrPreview::TickCount = [&] { return now; };
    std::vector<int> laidOut;
    std::vector<std::string> captions;
    int changes = 0;
    P()->OnPageChanged = [&](TqlrPreview*, int) { ++changes; };
    Engine->OnRun = [&] {
        Pages->Initialize();
        Pages->AddSourcePage(Page);
        for (int i = 0; i < 200 && !Report.Terminated(); ++i) {
            if (i == 1) now += 3;   // the first page took 3 ms
            Pages->AddPage(Page);   // reports the page to the report
            laidOut.push_back(P()->Workspace()->PageList().Count());
            if (i == 0) {
                captions.push_back(Form->CancelB->Caption());
                EXPECT_FALSE(Form->CloseQuery());
                EXPECT_FALSE(Form->PrintB->Enabled());
            }
            if (i == 60) changes = 0;
            if (i == 199) captions.push_back(std::to_string(changes));
        }
        Pages->Finish();
        return true;
    };
    Report.PrepareReport(true);
    TqlrPreview::TickCount = [] { return 0u; };
    EXPECT_EQ(P()->ProgressInterval(), 50);
    EXPECT_EQ(laidOut[49], 50);
    EXPECT_EQ(laidOut[199], 50);
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0], "Cancel");
    EXPECT_EQ(captions[1], "2");   // the page indexes 100 and 150
    EXPECT_EQ(Form->CancelB->Caption(), "Close");
    EXPECT_EQ(P()->Workspace()->PageList().Count(), 200);
    EXPECT_TRUE(Form->PrintB->Enabled());
    EXPECT_EQ(Form->StatusBar->Panels(0)->Text(), "Page 1 of 200");

    // Escape during a run cancels it instead of closing.  The run before
    // rebuilt the report's objects from their saved state: the page is
    // looked up again.
    Engine->OnRun = [&] {
        auto* page = dynamic_cast<TqlrReportPage*>(Report.FindObject("Page1"));
        EXPECT_NE(page, nullptr);
        if (!page) return false;
        Pages->Initialize();
        Pages->AddSourcePage(page);
        for (int i = 0; i < 200 && !Report.Terminated(); ++i) {
            Pages->AddPage(page);
            if (i == 3) gui::sim::KeyDown(gui::VK_ESCAPE, {}, P());
        }
        Pages->Finish();
        return !Report.Terminated();
    };
    Report.PrepareReport(true);
    EXPECT_LT(P()->PageCount(), 10);
}

TEST_F(PreviewFixture, ToolBarFollowsThePreviewButtons)
{
    Report.PreviewOptions()->Buttons = {TqlrPreviewButton::pbPrint, TqlrPreviewButton::pbExport,
                                        TqlrPreviewButton::pbFind, TqlrPreviewButton::pbNavigator,
                                        TqlrPreviewButton::pbPageSetup, TqlrPreviewButton::pbExportQuick};
    // The export registry with one filter named as the PDF export.
    struct TqlrPDFExport : TqlrCustomExportFilter {
        TqlrPDFExport() : TqlrCustomExportFilter(nullptr) {}
        std::string ClassName() const override { return "TqlrPDFExport"; }
        std::string GetDescription() override { return "Adobe Acrobat PDF file"; }
        void ExportObject(TqlrComponent*) override { ++Objects; }
        // What the export shows at its end (the file opened, or a message)
        // has the pages in view behind it.
        void Finish() override { LockedAtFinish = Preview && Preview->Locked(); }
        int Objects = 0;
        TqlrPreview* Preview = nullptr;
        bool LockedAtFinish = true;
    };
    std::vector<TqlrCustomExportFilter*> others;
    TqlrExportFilterCollection& registry = GetExportFilterCollection();
    for (int i = registry.Count() - 1; i >= 0; --i) {
        others.push_back(registry.GetItem(i));
        registry.Unregister(registry.GetItem(i));
    }
    {
        TqlrPDFExport pdf;
        pdf.ShowDialog = false;
        Open(2);
        pdf.Preview = P();
        EXPECT_FALSE(Form->ZoomPlusB->Visible());
        EXPECT_FALSE(Form->Sep3->Visible());
        EXPECT_FALSE(Form->FullScreenBtn->Visible());
        EXPECT_FALSE(Form->Sep1->Visible());
        EXPECT_TRUE(Form->Sep2->Visible());
        EXPECT_TRUE(Form->ExportB->Visible());
        ASSERT_EQ(Form->ExportPopup->Items()->Count(), 1);
        EXPECT_EQ(Form->ExportPopup->Items()->Items(0)->Caption(), "Adobe Acrobat PDF file...");
        EXPECT_TRUE(Form->PdfB->Visible());
        EXPECT_EQ(Form->PDFExport(), &pdf);
        // The right-click menu: Print, Export (with its sub-item), Find.
        std::vector<std::string> items;
        for (int i = 0; i < Form->RightMenu->Items()->Count(); ++i)
            if (Form->RightMenu->Items()->Items(i)->Visible())
                items.push_back(Form->RightMenu->Items()->Items(i)->Caption());
        EXPECT_EQ(items, (std::vector<std::string>{"Print", "Export", "Export to PDF", "Find", "-"}));
        // No drill-down groups: no Expand/Collapse all.
        EXPECT_FALSE(Form->ExpandMI->Visible());
        Form->PdfB->Click();
        EXPECT_EQ(pdf.Objects > 0, true);
        EXPECT_FALSE(pdf.LockedAtFinish);
        EXPECT_FALSE(P()->Locked());
        delete Form;
        Form = nullptr;
    }
    for (auto it = others.rbegin(); it != others.rend(); ++it) registry.Register(*it);
}

// A filter freed, or taken out of the registry, while the window shows: its
// menu item and the quick PDF button export nothing, and the other filter's
// item still exports with that filter alone.
TEST_F(PreviewFixture, ExportItemsAndTheQuickButtonNameTheirFilter)
{
    Report.PreviewOptions()->Buttons = {TqlrPreviewButton::pbExport, TqlrPreviewButton::pbExportQuick};
    struct TCounting : TqlrCustomExportFilter {
        TCounting(std::string name, int& objects)
            : TqlrCustomExportFilter(nullptr), Name(std::move(name)), Objects(objects)
        {
            ShowDialog = false;
        }
        std::string ClassName() const override { return Name; }
        std::string GetDescription() override { return Name; }
        void ExportObject(TqlrComponent*) override { ++Objects; }
        std::string Name;
        int& Objects;
    };
    std::vector<TqlrCustomExportFilter*> others;
    TqlrExportFilterCollection& registry = GetExportFilterCollection();
    for (int i = registry.Count() - 1; i >= 0; --i) {
        others.push_back(registry.GetItem(i));
        registry.Unregister(registry.GetItem(i));
    }
    for (const bool freed : {true, false}) {
        SCOPED_TRACE(freed ? "freed" : "unregistered");
        int aObjects = 0, bObjects = 0;
        auto* a = new TCounting("TqlrPDFExport", aObjects);
        TCounting b("TqlrTextExport", bObjects);
        Open(2);
        ASSERT_EQ(Form->ExportPopup->Items()->Count(), 2);
        ASSERT_TRUE(Form->PdfB->Visible());
        gui::TMenuItem* aItem = Form->ExportPopup->Items()->Items(0);
        gui::TMenuItem* bItem = Form->ExportPopup->Items()->Items(1);
        if (freed)
            delete a;
        else
            registry.Unregister(a);
        EXPECT_EQ(Form->PDFExport(), nullptr);
        Form->PdfB->Click();
        aItem->Click();
        EXPECT_EQ(aObjects + bObjects, 0);
        bItem->Click();
        EXPECT_GT(bObjects, 0);
        EXPECT_EQ(aObjects, 0);
        EXPECT_FALSE(P()->Locked());
        delete Form;
        Form = nullptr;
        if (!freed) delete a;
    }
    for (auto it = others.rbegin(); it != others.rend(); ++it) registry.Register(*it);
}

TEST_F(PreviewFixture, AFailedRefreshLeavesThePreviewUnlocked)
{
    Open(2);
    // The run fails after one page: the error goes to the report's errors,
    // and the preview shows what there is and takes the mouse again.
    Engine->OnRun = [this]() -> bool {
        Pages->Initialize();
        Pages->AddSourcePage(Page);
        Pages->AddPage(Page);
        throw rtl::Exception("the data are gone");
    };
    P()->RefreshReport();
    EXPECT_EQ(Report.Errors()->Text(), "the data are gone\n");
    EXPECT_FALSE(P()->Locked());
    EXPECT_FALSE(P()->Workspace()->Locked());
    EXPECT_FALSE(P()->Thumbnail()->Locked());
    EXPECT_EQ(P()->Workspace()->PageList().Count(), 1);
    gui::TBitmap shot(200, 200);
    P()->Workspace()->SetBounds(0, 0, 200, 200);
    P()->Workspace()->PaintTo(shot.Canvas(), 0, 0);
    const gui::TRect r = P()->Workspace()->PageList().PageRect(0, P()->Workspace()->ViewWidth(),
                                                              P()->Workspace()->Zoom(), false);
    EXPECT_EQ(shot.Canvas()->Pixels(r.Left - P()->Workspace()->HorzPosition() + 3, r.Top - P()->Workspace()->VertPosition() + 3), gui::clWhite);
}

TEST_F(PreviewFixture, SaveAndOpenKeepTheExtensionAndUnlock)
{
    Open(2);
    const auto dir = tectest::ScratchDir("reportout-preview");
    const std::string file = (dir / "list.qp3").string();
    P()->SaveToFile(file);
    EXPECT_FALSE(P()->Locked());
    P()->Clear();
    EXPECT_EQ(P()->PageCount(), 0);
    P()->LoadFromFile(file);
    EXPECT_EQ(P()->PageCount(), 2);
    EXPECT_EQ(P()->PageNo(), 1);
    EXPECT_FALSE(P()->Locked());
}

// The engine's run writes the pages as its own, but what a message served
// by the run's pump does to them is another caller's: refused and told.
TEST_F(PreviewFixture, APagesChangeFromAMessageThePrepareServesIsRefused)
{
    Open(3);
    // The template stays as it is between runs: Page is the run's page.
    Report.EngineOptions()->DestroyForms = false;
    auto unhook = rtl::OnScopeExit([&] { Engine->OnRun = nullptr; });
    for (const auto& [modeName, mode] : refusalmodes::SilentModes) {
        SCOPED_TRACE(modeName);
        refusalmodes::ExpectToldInMode(
            Report, mode, "The report is being prepared: its prepared pages cannot be changed until that ends.",
            [&](refusalmodes::TRefusedCall& refused) {
                Engine->OnRun = [&] {
                    Fill(2);
                    gui::QueueInMainThread([&] { refused.Make([&] { Pages->AddPage(Page); }); });
                    Report.ServeMessages();
                    return true;
                };
                EXPECT_TRUE(Report.PrepareReport());
            });
        EXPECT_EQ(Pages->GetCount(), 2);
    }
}

// The preview's commands and its window's closing, the clicks on its pages
// and the report's and the pages' calls that would show or empty them,
// asked for while the report exports: each is refused and the refusal told
// in every silent mode, as the prepared pages tell theirs: the message is in
// the errors as the call returns, raised with simReThrow, one box with
// simMessageBoxes.  Nothing is written, the pages stay, and the export
// completes.
TEST_F(PreviewFixture, ACommandRefusedDuringAnExportIsToldInEverySilentMode)
{
    // A drill-down group below the memo of every page.
    Group = new TqlrGroupHeader(Page);
    Group->SetName("GroupHeader1");
    Group->SetBounds(0, 100, 700, 30);
    Group->DrillDown = true;
    Group->DrillName = "g1";
    Open(3);
    // Two outline nodes at the root: the second is the one a shift would move.
    TqlrCustomOutline* outline = Pages->Outline();
    outline->LevelRoot();
    outline->AddItem("first", 0);
    outline->LevelRoot();
    outline->AddItem("second", 50);
    outline->LevelRoot();
    TqlrXMLItem* outlineRoot = dynamic_cast<TqlrOutline*>(outline)->Root();
    TqlrXMLItem* firstNode = outlineRoot->Items(0);
    const std::string dir = tectest::ScratchDir("preview-refusals").string();
    const std::string saved = dir + "/during.qp3", other = dir + "/other.qp3";
    P()->SaveToFile(other);
    struct TFilter : TqlrCustomExportFilter {
        TFilter() : TqlrCustomExportFilter(nullptr) { ShowDialog = false; }
        std::function<void()> OnObject;
        int Pages = 0;
        void StartPage(TqlrReportPage*, int) override { ++Pages; }
        void ExportObject(TqlrComponent*) override
        {
            if (auto call = std::exchange(OnObject, nullptr)) call();
        }
    };
    TFilter nested;
    // A left click on the second page (the first is being exported) at a
    // point of its memo or of its group, at zoom 1.
    const int margin = static_cast<int>(std::lround(10 * fr01cm));
    auto click = [&](int x, int y) {
        int cursor = 0;
        Pages->ObjectOver(1, margin + x, margin + y, gui::TMouseButton::mbLeft, {}, 1, 0, 0, true, cursor);
    };
    auto changingClick = [&] {
        Report.OnClickObject = [](TqlrView* view, gui::TMouseButton, const rtl::Set<gui::TShiftStateItem, 8>&,
                                  bool& modified) {
            if (auto* memo = dynamic_cast<TqlrMemoView*>(view)) memo->SetText("clicked");
            modified = true;
        };
        auto unhook = rtl::OnScopeExit([&] { Report.OnClickObject = nullptr; });
        click(220, 35);
    };
    auto preview = [](const char* what) {
        return std::string("The report is being exported: the preview cannot ") + what + " until that ends.";
    };
    auto pagesRefused = [](const char* what) {
        return std::string("The report is being exported: its prepared pages cannot be ") + what + " until that ends.";
    };
    const std::string pagesCleared = pagesRefused("cleared"), pagesChanged = pagesRefused("changed");
    auto notAgain = [](const char* what) {
        return std::string("The report is being exported: it cannot be ") + what + " until that ends.";
    };
    const std::string notShown = "The report is being exported: it cannot be shown until that ends.";
    const std::vector<std::tuple<const char*, std::function<void()>, std::string>> calls = {
        {"SaveToFile", [&] { P()->SaveToFile(saved); }, preview("save the pages")},
        {"LoadFromFile", [&] { P()->LoadFromFile(other); }, preview("load pages")},
        {"Clear", [&] { P()->Clear(); }, preview("clear the pages")},
        {"AddPage", [&] { P()->AddPage(); }, preview("add a page")},
        {"DeletePage", [&] { P()->DeletePage(); }, preview("delete a page")},
        {"Export", [&] { P()->Export(&nested); }, preview("export the pages")},
        {"Print", [&] { P()->Print(); }, preview("print the pages")},
        {"PageSetupDlg", [&] { P()->PageSetupDlg(); }, preview("set up the page")},
        {"RefreshReport", [&] { P()->RefreshReport(); }, preview("refresh the report")},
        {"window CloseQuery", [&] { EXPECT_FALSE(Form->CloseQuery()); }, preview("close its window")},
        {"drill-down click", [&] { click(20, 110); }, preview("expand or collapse a group")},
        {"click changing its memo", changingClick,
         "The report is being exported: its prepared pages cannot be changed until that ends."},
        {"report ShowReport(true)", [&] { Report.ShowReport(true); }, notShown},
        {"report ShowReport(false)", [&] { Report.ShowReport(false); }, notShown},
        {"pages ClearForRun", [&] { Pages->ClearForRun(); }, pagesCleared},
        {"pages ClearFirstPassPages", [&] { Pages->ClearFirstPassPages(); }, pagesCleared},
        {"pages Initialize", [&] { Pages->Initialize(); }, pagesChanged},
        {"pages BeginPass", [&] { Pages->BeginPass(); }, pagesChanged},
        {"pages AddPage", [&] { Pages->AddPage(Page); }, pagesChanged},
        {"pages AddObject", [&] { Pages->AddObject(Memo); }, pagesChanged},
        {"pages CutObjects", [&] { Pages->CutObjects(0); }, pagesChanged},
        {"pages AddAnchor", [&] { Pages->AddAnchor("during"); }, pagesChanged},
        {"pages Finish", [&] { Pages->Finish(); }, pagesChanged},
        {"outline AddItem", [&] { outline->AddItem("during", 0); }, pagesChanged},
        {"outline ShiftItems", [&] { outline->ShiftItems(firstNode, 300); }, pagesChanged},
        {"pages Print", [&] { EXPECT_FALSE(Pages->Print()); }, notAgain("printed")},
        {"pages Export", [&] { EXPECT_FALSE(Pages->Export(&nested)); }, notAgain("exported")},
        {"report Print", [&] { EXPECT_FALSE(Report.Print()); }, notAgain("printed")},
        {"report Export", [&] { EXPECT_FALSE(Report.Export(&nested)); }, notAgain("exported")},
    };
    for (const auto& [modeName, mode] : refusalmodes::SilentModes)
        for (const auto& [callName, call, message] : calls) {
            SCOPED_TRACE(std::string(callName) + " in mode " + modeName);
            TFilter filter;
            refusalmodes::ExpectToldInMode(Report, mode, message, [&, call = call](refusalmodes::TRefusedCall& refused) {
                filter.OnObject = [&] { refused.Make(call); };
                EXPECT_TRUE(Report.Export(&filter)) << Report.Errors()->Text();
            });
            EXPECT_FALSE(std::filesystem::exists(saved));
            EXPECT_EQ(nested.Pages, 0);
            EXPECT_EQ(filter.Pages, 3);
            EXPECT_EQ(P()->PageCount(), 3);
            EXPECT_EQ(Report.DrillState()->Count(), 0);
            EXPECT_FALSE(P()->Locked());
            EXPECT_FALSE(P()->Running());
            EXPECT_EQ(Pages->FindAnchor("during"), nullptr);
            EXPECT_EQ(outlineRoot->Count(), 2);
            EXPECT_EQ(outlineRoot->Items(1)->Prop("top"), "50");
            EXPECT_EQ(outlineRoot->Items(1)->Prop("page"), outlineRoot->Items(0)->Prop("page"));
        }
    // Once the export ended the page keeps its text, and a click on the
    // group opens it.
    auto* memo = dynamic_cast<TqlrMemoView*>(Pages->GetPage(1)->FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Text(), "Page 2 of the list");
    click(20, 110);
    EXPECT_EQ(Report.DrillState()->Count(), 1);
}

// The file dialogs scripted: the name chosen gets ".qp3"; a cancelled
// dialog changes nothing; the prepared pages' failure unlocks the preview.
TEST_F(PreviewFixture, SaveAndOpenThroughTheFileDialogs)
{
    Open(2);
    auto scripted = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* dialogs = scripted.get();
    auto old = gui::SetDialogService(std::move(scripted));
    const auto dir = tectest::ScratchDir("reportout-preview-files");
    dialogs->FileAnswers.push_back({true, (dir / "list.txt").string()});
    P()->SaveToFile();
    EXPECT_TRUE(std::filesystem::exists(dir / "list.qp3"));
    EXPECT_FALSE(std::filesystem::exists(dir / "list.txt"));
    ASSERT_EQ(dialogs->Calls.size(), 1u);
    EXPECT_EQ(dialogs->Calls[0].File.Filter, "Prepared Report (*.qp3)|*.qp3");

    dialogs->FileAnswers.push_back({false, ""});
    P()->LoadFromFile();
    EXPECT_EQ(P()->PageCount(), 2);

    // A file that is not a prepared report, or well-formed XML of another
    // kind: the error names the file, the preview is unlocked and still
    // shows the report it showed.
    for (const char* text : {"not xml <<<", "<?xml version=\"1.0\"?><stars><star/></stars>"}) {
        {
            std::ofstream bad(dir / "bad.qp3");
            bad << text;
        }
        dialogs->FileAnswers.push_back({true, (dir / "bad.qp3").string()});
        std::string message;
        try {
            P()->LoadFromFile();
        } catch (const rtl::Exception& e) {
            message = e.Message();
        }
        EXPECT_NE(message.find("bad.qp3"), std::string::npos) << text << ": " << message;
        EXPECT_EQ(P()->PageCount(), 2) << text;
        EXPECT_FALSE(P()->Locked());
        EXPECT_FALSE(P()->Workspace()->Locked());
    }
    gui::SetDialogService(std::move(old));
}

// Without a hook the dialogs start where the desktop chooses, unnamed; the
// registered hook is told the report and the use, and what it sets reaches
// the dialog: the save dialog a name, the open dialog a folder only.
TEST_F(PreviewFixture, FileDialogsStartWhereTheRegisteredHookSays)
{
    Open(1);
    auto scripted = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* dialogs = scripted.get();
    auto old = gui::SetDialogService(std::move(scripted));
    dialogs->FileAnswers.push_back({false, ""});
    P()->SaveToFile();
    ASSERT_EQ(dialogs->Calls.size(), 1u);
    EXPECT_EQ(dialogs->Calls[0].File.InitialDir, "");
    EXPECT_EQ(dialogs->Calls[0].File.FileName, "");

    std::vector<TqlrFileDialogUse> uses;
    SetFileDialogHook([&](gui::TOpenDialog& d, const TqlrFileDialogUse& use) {
        uses.push_back(use);
        d.InitialDir = "/home/user/Documents";
        if (use.Save) d.FileName = use.Report->ReportOptions()->Name + use.Extension;
    });
    dialogs->FileAnswers.push_back({false, ""});
    P()->SaveToFile();
    dialogs->FileAnswers.push_back({false, ""});
    P()->LoadFromFile();
    SetFileDialogHook(nullptr);
    auto used = gui::SetDialogService(std::move(old));   // keeps the scripted calls

    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].Report, &Report);
    EXPECT_TRUE(uses[0].Save);
    EXPECT_EQ(uses[0].Extension, ".qp3");
    EXPECT_FALSE(uses[1].Save);
    ASSERT_EQ(dialogs->Calls.size(), 3u);
    const gui::TFileDialogRequest& save = dialogs->Calls[1].File;
    EXPECT_TRUE(save.Save);
    EXPECT_EQ(save.InitialDir, "/home/user/Documents");
    EXPECT_EQ(save.FileName, "Contacts of the eclipse.qp3");
    const gui::TFileDialogRequest& open = dialogs->Calls[2].File;
    EXPECT_FALSE(open.Save);
    EXPECT_EQ(open.InitialDir, "/home/user/Documents");
    EXPECT_EQ(open.FileName, "");
}

TEST_F(PreviewFixture, FirstPassShowsThePagesSoFar)
{
    Open(0);
    // No pages: the report commands are off.
    EXPECT_FALSE(Form->PrintB->Enabled());
    EXPECT_FALSE(Form->PageSettingsB->Enabled());
    Engine->OnRun = [&] {
        Engine->FinalPass = false;
        Pages->Initialize();
        Pages->AddSourcePage(Page);
        for (int i = 0; i < 3; ++i) Pages->AddPage(Page);
        // The count as of the second page: the text follows page 0, page 1
        // and then every interval.
        EXPECT_EQ(Form->StatusBar->Panels(0)->Text(), "First pass: page  2");
        // Pages of a first pass are not laid out.
        EXPECT_EQ(P()->Workspace()->PageList().Count(), 0);
        Engine->FinalPass = true;
        Pages->Finish();
        return true;
    };
    Report.PrepareReport(true);
    EXPECT_EQ(Form->StatusBar->Panels(0)->Text(), "Page 1 of 3");
}

TEST_F(PreviewFixture, CommandKeysFollowTheButtons)
{
    Report.PreviewOptions()->Buttons = {TqlrPreviewButton::pbNavigator};
    Open(3);
    auto scripted = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* dialogs = scripted.get();
    auto old = gui::SetDialogService(std::move(scripted));
    // Without pbSave and pbLoad, Ctrl+S and Ctrl+O open no file dialog.
    gui::sim::KeyDown('S', {gui::TShiftStateItem::ssCtrl}, P());
    gui::sim::KeyDown('O', {gui::TShiftStateItem::ssCtrl}, P());
    EXPECT_TRUE(dialogs->Calls.empty());
    Report.PreviewOptions()->Buttons = {TqlrPreviewButton::pbSave};
    dialogs->FileAnswers.push_back({false, ""});
    gui::sim::KeyDown('S', {gui::TShiftStateItem::ssCtrl}, P());
    EXPECT_EQ(dialogs->Calls.size(), 1u);
    gui::SetDialogService(std::move(old));
}

TEST_F(PreviewFixture, ADoubleClickLeavesFullScreen)
{
    Open(2);
    Form->Show();
    Form->SwitchToFullScreen();
    ASSERT_TRUE(Form->FullScreen());
    gui::sim::DblClick(P()->Workspace(), 300, 300);
    EXPECT_FALSE(Form->FullScreen());
    EXPECT_TRUE(Form->StatusBar->Visible());
    Form->Hide();
}

// Reports times, never fails.
TEST_F(PreviewFixture, BenchmarkRelayoutAndFirstPage)
{
    using Clock = std::chrono::steady_clock;
    Open(0);
    Engine->OnRun = [this] {
        Pages->Initialize();
        Pages->AddSourcePage(Page);
        for (int i = 0; i < 1000; ++i) Pages->AddPage(Page);
        Pages->Finish();
        return true;
    };
    const auto t0 = Clock::now();
    double firstShown = -1;
    P()->OnPageChanged = [&](TqlrPreview*, int) {
        if (firstShown < 0 && P()->Workspace()->PageList().Count() > 0)
            firstShown = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    Report.PrepareReport(true);
    const double all = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const auto t1 = Clock::now();
    for (int i = 0; i < 10; ++i) P()->RelayoutPages();
    const double relayout = std::chrono::duration<double, std::milli>(Clock::now() - t1).count() / 10;
    std::printf("1000 prepared pages: first page shown after %.1f ms, all after %.1f ms; relayout %.2f ms\n",
                firstShown, all, relayout);
    // 10,000 pages laid out by the page list alone.
    TqlrPageList list;
    const auto t2 = Clock::now();
    for (int i = 0; i < 10000; ++i) list.AppendPage(794, 1123, 0.5L);
    list.LayOutRows(1600);
    std::printf("relayout of 10000 pages: %.2f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - t2).count());
}

TEST_F(PreviewFixture, FindTextOverThePreparedPages)
{
    Open(2);
    auto scripted = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* dialogs = scripted.get();
    auto old = gui::SetDialogService(std::move(scripted));
    // "t" twice on a line the engine draws in one call: the second hit lies
    // right of the first.
    EXPECT_TRUE(P()->FindText("page 2 OF", true, false));
    EXPECT_EQ(P()->Workspace()->SearchPage, 1);
    EXPECT_TRUE(P()->FindText("t", false, false));
    const gui::TRect first = TextSearch().Bounds;
    P()->FindNext();
    EXPECT_TRUE(P()->FindTextFound());
    EXPECT_EQ(TextSearch().Bounds.Top, first.Top);
    EXPECT_GT(TextSearch().Bounds.Left, first.Right - 1);
    EXPECT_FALSE(P()->FindText("Page 2 OF", true, true));
    ASSERT_EQ(dialogs->Calls.size(), 1u);
    EXPECT_EQ(dialogs->Calls[0].Text, "Text not found");
    P()->FindTextClear();
    EXPECT_FALSE(P()->FindTextFound());
    gui::SetDialogService(std::move(old));
}

TEST_F(PreviewFixture, FullScreenSwitchesAndRestores)
{
    Open(2);
    Form->Show();
    const gui::TBorderStyle bs = Form->BorderStyle();
    gui::sim::KeyDown(gui::VK_F11, {}, P());
    EXPECT_TRUE(Form->FullScreen());
    EXPECT_FALSE(Form->ToolBar->Visible());
    EXPECT_EQ(Form->BorderStyle(), gui::TBorderStyle::bsNone);
    gui::sim::KeyDown(gui::VK_F11, {}, P());
    EXPECT_FALSE(Form->FullScreen());
    EXPECT_TRUE(Form->ToolBar->Visible());
    EXPECT_EQ(Form->BorderStyle(), bs);
    Form->Hide();
}

TEST_F(PreviewFixture, ShowReportOpensThePreviewWindow)
{
    RegisterReportOutput();
    Report.PreviewOptions()->Modal = false;
    Report.SetOldStyleProgress(true);
    Report.ShowReport();
    auto* window = Report.PreviewForm();
    ASSERT_NE(window, nullptr);
    auto* preview = dynamic_cast<TqlrPreview*>(window->Preview());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->PageCount(), 2);
    EXPECT_EQ(preview->PreviewForm()->Caption(), "Contacts of the eclipse");
    preview->PreviewForm()->Close();
}

// Two pages with an outline of three levels on page 1 and one entry on page 2.
void FillOutline(PreviewFixture& f)
{
    f.Pages->Initialize();
    f.Pages->AddSourcePage(f.Page);
    f.Pages->AddPage(f.Page);
    f.Memo->SetText("Page 1 of the list");
    f.Pages->AddObject(f.Memo);
    TqlrCustomOutline* o = f.Pages->Outline();
    o->AddItem("Part A", 0);
    o->AddItem("Section A.1", 100);
    o->AddItem("Item A.1.a", 200);
    o->LevelUp();
    o->LevelUp();
    o->LevelUp();
    f.Pages->AddPage(f.Page);
    f.Memo->SetText("Page 2 of the list");
    f.Pages->AddObject(f.Memo);
    o->AddItem("Part B", 50);
    o->LevelUp();
    f.Pages->Finish();
}

TEST_F(PreviewFixture, OutlineTreeGoesToItsPositionsAndTheSplitterResizesIt)
{
    Report.PreviewOptions()->OutlineVisible = true;
    Engine->OnRun = [this] {
        FillOutline(*this);
        return true;
    };
    FillOutline(*this);
    Form = new TqlrPreviewForm(nullptr);
    Report.SetPreview(Form->Preview());
    Form->Init();
    Form->SetWindowState(gui::TWindowState::wsNormal);
    Form->SetBounds(0, 0, 803, 584);
    gui::TTreeView* tree = P()->OutlineTree();
    EXPECT_TRUE(tree->Visible());
    EXPECT_TRUE(P()->Splitter()->Visible());
    EXPECT_TRUE(Form->OutlineB->Down());
    ASSERT_EQ(tree->Count(), 2);
    EXPECT_EQ(tree->Item(0)->Text, "Part A");
    ASSERT_EQ(tree->Item(0)->Count(), 1);
    ASSERT_EQ(tree->Item(0)->Item(0)->Count(), 1);
    EXPECT_EQ(tree->Item(0)->Item(0)->Item(0)->Text, "Item A.1.a");
    EXPECT_EQ(tree->Item(0)->Item(0)->Item(0)->StateIndex, 200);
    gui::TTreeNode* b = tree->Item(1);
    EXPECT_EQ(b->ImageIndex, 2);
    EXPECT_EQ(b->StateIndex, 50);
    // OutlineExpand (the default) shows all four rows; a click on "Part B"
    // goes to page 2, 50 pixels below its top margin.
    ASSERT_EQ(tree->VisibleNodes().size(), 4u);
    gui::sim::Click(tree, 2 + 16 + 8, 3 * tree->RowHeight() + 5);
    TqlrPreviewWorkspace* ws = P()->Workspace();
    const gui::TRect r = ws->PageList().PageRect(1, ws->ViewWidth(), ws->Zoom(), false);
    EXPECT_EQ(ws->VertPosition(), r.Top + static_cast<int>(std::lround(10 * 3.77953 + 50)) - 10);
    EXPECT_EQ(P()->PageNo(), 2);

    // Dragging the bar widens the tree and lays the pages out again.
    const int w = tree->Width();
    Form->Show();
    gui::Application->ProcessMessages();
    gui::sim::MouseDown(P()->Splitter(), gui::TMouseButton::mbLeft, 1, 10);
    gui::sim::MouseMove(P()->Splitter(), 3, 10, {gui::TShiftStateItem::ssLeft});
    gui::sim::MouseUp(P()->Splitter(), gui::TMouseButton::mbLeft, 3, 10);
    EXPECT_EQ(tree->Width(), w + 2);

    // Thumbnails replace the outline.
    P()->SetThumbnailVisible(true);
    EXPECT_FALSE(tree->Visible());
    EXPECT_TRUE(Form->ThumbB->Down());
    EXPECT_FALSE(Form->OutlineB->Down());
    Form->Hide();
}

// An outline AddItem stopped at the depth a document may hold, and one made
// 100,000 levels deep by hand in its document (the tree's walk crashed on
// it), both show as deep as an outline may be built.
TEST_F(PreviewFixture, TheOutlineTreeShowsADeepOutlineToTheDepthAnOutlineMayBeBuilt)
{
    Report.PreviewOptions()->OutlineVisible = true;
    for (const bool byHand : {false, true}) {
        SCOPED_TRACE(byHand ? "by hand, 100,000 levels" : "AddItem, 600 levels");
        const auto build = [this, byHand] {
            Pages->Initialize();
            Pages->AddSourcePage(Page);
            Pages->AddPage(Page);
            Pages->AddObject(Memo);
            TqlrCustomOutline* o = Pages->Outline();
            o->LevelRoot();
            try {
                for (int i = 0; i < (byHand ? 100000 : 600); ++i) {
                    if (!byHand) {
                        o->AddItem("o", i);
                        continue;
                    }
                    o->CurItem = o->CurItem->Add();
                    o->CurItem->SetName("item");
                }
            } catch (const rtl::Exception&) {
            }
            o->LevelRoot();
            Pages->Finish();
            return true;
        };
        Engine->OnRun = build;
        build();
        delete Form;
        Form = new TqlrPreviewForm(nullptr);
        Report.SetPreview(Form->Preview());
        Form->Init();
        gui::TTreeView* tree = P()->OutlineTree();
        int depth = 0;
        for (gui::TTreeNode* n = tree->Count() > 0 ? tree->Item(0) : nullptr; n;
             n = n->Count() > 0 ? n->Item(0) : nullptr)
            ++depth;
        EXPECT_EQ(depth, kOutlineMaxDepth);
    }
}

TEST_F(PreviewFixture, Screenshot)
{
    Report.PreviewOptions()->Buttons = TqlrPreviewButtons::FromMask(0x0FFF);
    Open(2, 900, 700);
    Form->Show();
    P()->SetZoom(0.75L);
    gui::Application->ProcessMessages();
    const auto dir = tectest::SnapshotDir();
    for (const char* name : {"preview-window.png", "preview-whole-page.png"}) {
        auto shot = Form->GetFormImage();
        gui::TPngImage png;
        png.Assign(shot.get());
        png.SaveToFile((dir / name).string());
        std::printf("preview window picture: %s\n", (dir / name).c_str());
        // The workspace's background and a white page show.
        P()->SetZoomMode(TqlrZoomMode::zmWholePage);
        gui::Application->ProcessMessages();
    }
    // The outline, then the thumbnails.
    FillOutline(*this);
    P()->Init();
    P()->SetOutlineVisible(true);
    P()->SetZoom(0.75L);
    gui::Application->ProcessMessages();
    for (const char* name : {"preview-outline.png", "preview-thumbnails.png"}) {
        auto shot = Form->GetFormImage();
        gui::TPngImage png;
        png.Assign(shot.get());
        png.SaveToFile((dir / name).string());
        std::printf("preview window picture: %s\n", (dir / name).c_str());
        P()->SetThumbnailVisible(true);
        gui::Application->ProcessMessages();
    }
    Form->Hide();
}

} // namespace

namespace {

// The closed owner-drawn boxes of the print dialog show their item with
// its picture: the printer with the printer image, the print mode with its
// sheets.
TEST(PrintDialogPictures, ClosedBoxesShowTheirPictures)
{
    TqlrPrintOptions options;
    TqlrPrintDialog d(nullptr);
    d.Options = &options;
    d.Show();
    gui::Application->ProcessMessages();
    ASSERT_GE(d.PrintersCB->ItemIndex(), 0);
    auto shot = d.GetImage();
    const auto count = [&](gui::TWinControl* box, int x0, int x1) {
        const gui::TPoint o = box->ClientToScreen({0, 0});
        const gui::TPoint f = d.ClientToScreen({0, 0});
        int n = 0;
        for (int y = 3; y < box->Height() - 3; ++y)
            for (int x = x0; x < x1; ++x) {
                const gui::TColor c = shot->Canvas()->Pixels(o.X - f.X + x, o.Y - f.Y + y);
                if (c != gui::clWhite && c != gui::ColorToRGB(gui::clWindow) && c != gui::ColorToRGB(gui::clHighlight))
                    ++n;
            }
        return n;
    };
    // Picture pixels left of the printer's name, and none far right.
    EXPECT_GT(count(d.PrintersCB, 4, 20), 20);
    EXPECT_GT(count(d.PrintModeCB, 4, 60), 20);
    const auto dir = tectest::SnapshotDir();
    gui::TPngImage png;
    png.Assign(shot.get());
    png.SaveToFile((dir / "print-dialog.png").string());
    std::printf("print dialog picture: %s\n", (dir / "print-dialog.png").c_str());
    d.Hide();
}

} // namespace

// Closing the window tells the report, with the window as sender; F1 opens
// the help file through the help viewer.
TEST_F(PreviewFixture, ClosingTellsTheReportAndF1OpensHelp)
{
    Open(2);
    Form->Show();
    rtl::TObject* closed = nullptr;
    Report.OnClosePreview = [&](rtl::TObject* sender) { closed = sender; };
    std::vector<std::string> help;
    auto viewer = GetResources().HelpViewer;
    GetResources().HelpViewer = [&](const std::string& text) { help.push_back(text); };
    gui::sim::KeyDown(gui::VK_F1, {}, P());
    GetResources().HelpViewer = viewer;
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0], ModuleFolder() + GetResources().HelpFile());
    Form->Close();
    EXPECT_EQ(closed, Form);
}

// A modal preview minimised takes the whole program down with it; when the
// minimised program becomes active again its main window comes back.
TEST_F(PreviewFixture, MinimiseAndRestoreGoThroughTheProgram)
{
    gui::TForm main(nullptr);
    gui::TCustomForm* oldMain = gui::Application->MainForm();
    gui::Application->SetMainForm(&main);
    main.Show();
    Open(2);
    bool minimised = false;
    Form->OnShow = [&](rtl::TObject*) {
        Form->Perform(gui::WM_SYSCOMMAND, gui::SC_MINIMIZE, 0);
        minimised = main.WindowState() == gui::TWindowState::wsMinimized;
        EXPECT_NE(Form->WindowState(), gui::TWindowState::wsMinimized);
        gui::Application->Activated();
        Form->SetModalResult(gui::mrCancel);
    };
    Form->ShowModal();
    EXPECT_TRUE(minimised);
    EXPECT_EQ(main.WindowState(), gui::TWindowState::wsNormal);
    gui::Application->SetMainForm(oldMain);
}

// Where the view cannot scroll the last row of pages to its top, Last, End
// and Ctrl+Page Down still make the last page current (the view shows as
// much of it as it can), while a scroll of the user's follows the view.
TEST_F(PreviewFixture, LastKeepsTheLastPageWhereTheViewStopsShortOfIt)
{
    Open(5);
    for (long double zoom : {0.25L, 0.4L, 0.6L}) {
        SCOPED_TRACE(static_cast<double>(zoom));
        P()->SetZoom(zoom);
        P()->First();
        P()->Last();
        EXPECT_EQ(P()->PageNo(), 5);
        EXPECT_EQ(Form->PageE->Text(), "5");
        const int end = P()->Workspace()->VertPosition();
        EXPECT_GT(end, 0);
        P()->First();
        gui::sim::KeyDown(gui::VK_END, {}, P());
        EXPECT_EQ(P()->PageNo(), 5);
        EXPECT_EQ(P()->Workspace()->VertPosition(), end);
        gui::sim::KeyDown(gui::VK_NEXT, {gui::TShiftStateItem::ssCtrl}, P());
        EXPECT_EQ(P()->PageNo(), 5);
        EXPECT_EQ(Form->StatusBar->Panels(0)->Text(), "Page 5 of 5");
        // The view went down as far as it goes or to the page's top.
        P()->Workspace()->SetVertPosition(end + 100000);
        EXPECT_GE(P()->Workspace()->VertPosition(), end);
        // The user's scroll still moves the current page with the view
        // (to a page of its top row).
        P()->Workspace()->SetVertPosition(0);
        EXPECT_LT(P()->PageNo(), 4);
    }
}

// The page the user chose (Last, a page number) stays current through a
// relayout that moves or clamps the view (the window resized, the
// thumbnails shown or hidden) and stays in view, in every zoom mode; the
// user's own scroll still moves it.
TEST_F(PreviewFixture, ARelayoutKeepsThePageTheUserChose)
{
    Open(100);
    const struct {
        const char* name;
        std::function<void(PreviewFixture&)> relayout;
    } relayouts[] = {
        {"wider and taller", [](PreviewFixture& f) { f.Form->SetBounds(0, 0, f.Form->Width() + 37, f.Form->Height() + 23); }},
        {"narrower and taller", [](PreviewFixture& f) { f.Form->SetBounds(0, 0, f.Form->Width() - 30, f.Form->Height() + 23); }},
        {"thumbnails shown", [](PreviewFixture& f) { f.P()->SetThumbnailVisible(true); }},
        {"thumbnails hidden", [](PreviewFixture& f) { f.P()->SetThumbnailVisible(false); }},
    };
    for (const TqlrZoomMode mode : {TqlrZoomMode::zmDefault, TqlrZoomMode::zmWholePage, TqlrZoomMode::zmPageWidth,
                                    TqlrZoomMode::zmManyPages})
        for (const int chosen : {100, 99, 50}) {
            SCOPED_TRACE(static_cast<int>(mode) * 1000 + chosen);
            Form->SetBounds(0, 0, 803, 584);
            P()->SetZoomMode(mode);
            if (chosen == 100)
                P()->Last();
            else
                P()->SetPageNo(chosen);
            for (const auto& r : relayouts) {
                SCOPED_TRACE(r.name);
                r.relayout(*this);
                gui::Application->ProcessMessages();
                EXPECT_EQ(P()->PageNo(), chosen);
                EXPECT_EQ(Form->PageE->Text(), std::to_string(chosen));
                EXPECT_TRUE(P()->Workspace()->ShowsPage(chosen));
            }
        }
    P()->Workspace()->SetVertPosition(0);
    EXPECT_LT(P()->PageNo(), 50);
}

TEST_F(PreviewFixture, HugeZoomKeepsTheLayoutInRangeAndLastGoesToTheLastPage)
{
    // Zooms beyond what the scroll ranges hold are limited where the whole
    // layout still fits; ordinary large zooms are kept.
    Open(5);
    for (long double zoom : {1e7L, 1e12L}) {
        P()->SetZoom(zoom);
        EXPECT_GT(P()->Zoom(), 10.0L);
        EXPECT_LT(P()->Zoom(), zoom);
        P()->First();
        const int first = P()->Workspace()->VertPosition();
        P()->Last();
        EXPECT_EQ(P()->PageNo(), 5);
        EXPECT_GT(P()->Workspace()->VertPosition(), first) << static_cast<double>(zoom);
        EXPECT_GT(P()->Workspace()->VertPosition(), 0) << static_cast<double>(zoom);
    }
    P()->SetZoom(40);
    EXPECT_EQ(P()->Zoom(), 40.0L);
    P()->Last();
    EXPECT_EQ(P()->PageNo(), 5);
    EXPECT_GT(P()->Workspace()->VertPosition(), 0);
}
