// The styled page control's looks beyond the classic default: the lined
// and dot-net tab styles, tab pictures with the active one on top, the
// hover outline, the focus frame, the single-line strip's white line, the
// design-time hint; and the native-look switch, highlighting, the image
// extent every tab reserves, redraw suspension and failing show events.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PageControlFixture.h"
#include "controls/ExPageControl.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/InputSim.h"

using namespace controls;
using namespace gui;
using controls_test::Host;
using controls_test::kBorder;
using controls_test::kH;
using controls_test::kLeft;
using controls_test::kTop;
using controls_test::kW;
using controls_test::PageHost;

namespace {

// A one-colour tab picture whose bottom-left pixel is the key colour.
std::unique_ptr<TBitmap> Picture(TColor c)
{
    auto b = std::make_unique<TBitmap>(20, 24);
    b->Canvas()->Brush()->SetColor(c);
    b->Canvas()->FillRect(Rect(0, 0, 20, 24));
    b->Canvas()->SetPixels(0, 23, RGB(255, 0, 255));
    return b;
}

} // namespace

TEST(ExPageControlLooks, LinedAndDotNetOutlines)
{
    struct Case {
        controls::TTabStyle style;
        TTabPosition pos;
        bool outerLine;   // the active tab is closed on its outer edge
        TColor separator;  // of the last inactive tab
    };
    const Case cases[] = {
        {controls::TTabStyle::tsLined, TTabPosition::tpTop, false, kBorder},
        {controls::TTabStyle::tsDotNet, TTabPosition::tpTop, true, 0x0000FF},
        {controls::TTabStyle::tsLined, TTabPosition::tpBottom, false, kBorder},
        {controls::TTabStyle::tsDotNet, TTabPosition::tpBottom, true, 0x0000FF},
    };
    for (const Case& c : cases) {
        PageHost h(3);
        h.pc->SetTabStyle(c.style);
        h.pc->SetTabPosition(c.pos);
        h.pc->SetActiveColor(clRed);
        h.pc->SetActivePageIndex(1);
        h.Show();
        auto img = h.Image();
        const std::string what = std::to_string(int(c.style)) + "/" + std::to_string(int(c.pos));
        const TRect r0 = h.pc->PageTabRect(0), r1 = h.pc->PageTabRect(1), r2 = h.pc->PageTabRect(2);
        const int mid = (r1.Top + r1.Bottom) / 2;
        // The active tab: its two sides, filled in the active colour.
        EXPECT_EQ(h.Px(*img, r1.Left, mid), kBorder) << what;
        EXPECT_EQ(h.Px(*img, r1.Right, mid), kBorder) << what;
        EXPECT_EQ(h.Px(*img, r1.Left + 2, mid), 0x0000FFu) << what;
        const int outerY = c.pos == TTabPosition::tpTop ? r1.Top - 1 : r1.Bottom + 1;
        EXPECT_EQ(h.Px(*img, (r1.Left + r1.Right) / 2, outerY) == kBorder, c.outerLine) << what;
        // Inactive tabs: the line along the page.
        const int pageY = c.pos == TTabPosition::tpTop ? r2.Bottom : r2.Top - 1;
        EXPECT_EQ(h.Px(*img, (r2.Left + r2.Right) / 2, pageY), kBorder) << what;
        // The last tab has its separator; the tab before the active one none.
        EXPECT_EQ(h.Px(*img, r2.Right - 2, mid), c.separator) << what;
        if (c.style == controls::TTabStyle::tsDotNet) { EXPECT_EQ(h.Px(*img, r2.Right - 3, mid), c.separator) << what; }
        EXPECT_NE(h.Px(*img, r0.Right - 2, mid), c.separator) << what;
        EXPECT_NE(h.Px(*img, r0.Right - 2, mid), kBorder) << what;
    }
}

TEST(ExPageControlLooks, TabPicturesWithTheActiveOneOnTop)
{
    const TColor green = 0x00A000, blue = 0xC00000;
    for (int lower : {0, 2}) {
        PageHost h(3);
        const auto normal = Picture(green), active = Picture(blue);
        h.pc->SetTabBackGround(normal.get());
        h.pc->SetTabBackGroundActive(active.get());
        h.pc->SetLowerActive(lower);
        h.pc->SetActivePageIndex(1);
        h.Show();
        auto img = h.Image();
        const TRect r0 = h.pc->PageTabRect(0), r1 = h.pc->PageTabRect(1), r2 = h.pc->PageTabRect(2);
        const int mid = (r1.Top + r1.Bottom) / 2;
        EXPECT_EQ(h.Px(*img, r0.Left + 3, r0.Bottom - 3), green) << lower;
        EXPECT_EQ(h.Px(*img, r2.Left + 6, r2.Bottom - 3), green) << lower;
        EXPECT_EQ(h.Px(*img, r1.Left + 6, r1.Bottom - 3), blue) << lower;
        // Drawn last, the active picture covers its neighbour's edge.
        EXPECT_EQ(h.Px(*img, r1.Left - 1, mid), blue) << lower;
        // LowerActive moves it down by a pixel.
        EXPECT_EQ(h.Px(*img, r1.Left + 6, r1.Top - 2) == blue, lower == 0) << lower;
        EXPECT_EQ(h.Px(*img, r1.Left + 6, r1.Top - 1), blue) << lower;
        // No outline is drawn over pictures.
        EXPECT_NE(h.Px(*img, r0.Left, mid), kBorder) << lower;
    }
    // At design time a tab picture sets the tab height (its width for side tabs).
    PageHost d(1);
    const auto normal = Picture(green);
    d.pc->SetTabHeight(0);
    d.pc->SetTabBackGround(normal.get());
    EXPECT_EQ(d.pc->TabHeight(), 0);
    d.pc->SetDesigning(true);
    d.pc->SetTabBackGround(normal.get());
    EXPECT_EQ(d.pc->TabHeight(), 24 - 3);
    d.pc->SetTabPosition(TTabPosition::tpRight);
    d.pc->SetTabBackGround(normal.get());
    EXPECT_EQ(d.pc->TabHeight(), 20 - 3);
    d.pc->SetDesigning(false);
}

TEST(ExPageControlLooks, HoverOutlineAndFocusFrame)
{
    PageHost h(3);
    h.pc->SetTabHoverColor(clYellow);   // hover tracking runs with a hover colour
    h.pc->SetTabHoverBorder(clRed);
    h.Show();
    const TRect r2 = h.pc->PageTabRect(2);
    sim::MouseMove(h.pc, r2.Left + 6, r2.Top + 6);
    auto img = h.Image();
    // Left, top and right of the hovered tab; nothing on the active one.
    EXPECT_EQ(h.Px(*img, r2.Left, r2.Top + 4), 0x0000FFu);
    EXPECT_EQ(h.Px(*img, r2.Left + 8, r2.Top - 1), 0x0000FFu);
    EXPECT_EQ(h.Px(*img, r2.Right, r2.Top + 4), 0x0000FFu);
    const TRect r0 = h.pc->PageTabRect(0);
    sim::MouseMove(h.pc, r0.Left + 6, r0.Top + 6);
    img = h.Image();
    EXPECT_EQ(h.Count(*img, Rect(r0.Left - 1, r0.Top - 3, r0.Right + 1, r0.Bottom), 0x0000FF), 0);
    EXPECT_NE(h.Px(*img, r2.Left, r2.Top + 4), 0x0000FFu);

    // The dotted frame inside the active tab: only with ShowFocus and focus.
    h.pc->Perform(CM_MOUSELEAVE, 0, 0);
    const TRect inner = Rect(r0.Left + 5, r0.Top + 3, r0.Right - 5, r0.Bottom - 3);
    h.pc->SetFocus();
    img = h.Image();
    const int plain = h.Count(*img, inner, 0x000000);
    h.pc->SetShowFocus(true);
    h.pc->Invalidate();
    img = h.Image();
    const int framed = h.Count(*img, inner, 0x000000);
    EXPECT_GT(framed - plain, (inner.Width() + inner.Height()) / 2);
    EXPECT_EQ(h.Px(*img, inner.Right - 1, inner.Top + 2) == 0 || h.Px(*img, inner.Right - 1, inner.Top + 3) == 0, true);
    auto* other = new TPanel(&h.form);
    other->SetParent(&h.form);
    other->SetBounds(0, 215, 40, 20);
    other->SetTabStop(true);
    other->SetFocus();
    h.pc->Invalidate();
    img = h.Image();
    EXPECT_EQ(h.Count(*img, inner, 0x000000), plain);
}

TEST(ExPageControlLooks, SingleLineStripAndDesignHint)
{
    // With TabSheet3D no border covers it: the white line continues the
    // page's top edge from the end of the tabs to the right edge.
    PageHost h(2);
    h.pc->SetTabSheet3D(true);
    h.Show();
    auto img = h.Image();
    const int tb = h.pc->PageTabRect(0).Bottom;
    const int tabsRight = h.pc->PageTabRect(1).Right;
    const int x0 = std::max(kW - 35, tabsRight);
    EXPECT_EQ(h.Px(*img, x0 + 2, tb), 0xFFFFFFu);
    EXPECT_EQ(h.Px(*img, kW - 1, tb), 0xFFFFFFu);
    EXPECT_NE(h.Px(*img, x0 - 2, tb), 0xFFFFFFu);
    EXPECT_NE(h.Px(*img, x0 + 2, tb - 2), 0xFFFFFFu);

    // At design time a control without a visible tab tells how to add pages.
    PageHost d(0);
    auto* hidden = new TExTabSheet(&d.form);
    hidden->SetTabVisible(false);
    hidden->SetExPageControl(d.pc);
    d.pc->SetDesigning(true);
    d.Show();
    auto design = d.Image();
    const int dark = d.Count(*design, Rect(10, kH / 2, kW - 10, kH - 4), 0x000000);
    d.pc->SetDesigning(false);
    d.pc->Invalidate();
    auto run = d.Image();
    EXPECT_GT(dark, 10);
    EXPECT_EQ(d.Count(*run, Rect(10, kH / 2, kW - 10, kH - 4), 0x000000), 0);
}

TEST(ExPageControlLooks, NativeLookHighlightAndReservedImageRoom)
{
    PageHost h(3);
    h.Show();
    // The native items carry the sizing text while the control paints its
    // tabs, the whole caption with the native look.
    EXPECT_EQ(h.pc->Tabs()->Strings(0), "Pag");
    h.pc->SetTabBorder3D(true);
    EXPECT_EQ(h.pc->Tabs()->Strings(0), "Page1");
    EXPECT_FALSE(h.pc->OwnerDraw());
    // Highlighting reaches the native item, which the native look shows.
    h.sheets[2]->SetHighlighted(true);
    auto img = h.Image();
    const TRect r2 = h.pc->PageTabRect(2);
    EXPECT_EQ(h.Px(*img, r2.Left + 3, r2.Top + 3), ColorToRGB(clHighlight));
    h.sheets[2]->SetHighlighted(false);
    img = h.Image();
    EXPECT_NE(h.Px(*img, r2.Left + 3, r2.Top + 3), ColorToRGB(clHighlight));
    h.pc->SetTabBorder3D(false);
    EXPECT_EQ(h.pc->Tabs()->Strings(0), "Pag");
    EXPECT_TRUE(h.pc->OwnerDraw());

    // Every tab reserves the image width plus the left and right margins,
    // also a tab without an image; margins count once properties are loaded.
    TImageList images;
    images.SetWidth(16);
    images.SetHeight(16);
    const int before = h.pc->PageTabRect(0).Width();
    h.pc->SetImages(&images);
    const int withImages = h.pc->PageTabRect(0).Width();
    EXPECT_EQ(withImages - before, 16);
    h.sheets[1]->SetImageIndex(-1);
    EXPECT_EQ(h.sheets[1]->ImageIndexDummy(), 0);
    h.pc->Loaded();
    h.pc->TabMargin()->SetLeftMargin(3);
    h.pc->TabMargin()->SetRightMargin(5);
    EXPECT_EQ(h.pc->PageTabRect(0).Width(), withImages + 8);
    // Side tabs reserve the image height, the top and the right margin (tall
    // enough for one column of tabs, which is not stretched).
    h.pc->SetBounds(kLeft, kTop, kW, 400);
    images.SetHeight(20);
    h.pc->SetImages(&images);
    h.pc->SetTabPosition(TTabPosition::tpLeft);
    const int sideWith = h.pc->PageTabRect(0).Height();
    h.pc->SetImages(nullptr);
    EXPECT_EQ(sideWith - h.pc->PageTabRect(0).Height(), 20);
    h.pc->SetImages(&images);
    h.pc->TabMargin()->SetTopMargin(4);
    EXPECT_EQ(h.pc->PageTabRect(0).Height(), sideWith + 4);
}

TEST(ExPageControlLooks, RedrawSuspensionAndFailingShowEvents)
{
    PageHost h(2);
    h.Show();
    h.pc->SetVisible(false);
    h.pc->BeginUpdate();   // hidden: nothing
    EXPECT_EQ(h.pc->UpdateCount(), 0);
    h.pc->SetVisible(true);
    h.pc->BeginUpdate();
    EXPECT_EQ(h.pc->UpdateCount(), 1);
    EXPECT_TRUE(h.pc->RedrawSuspended());
    // Owner drawing is answered without drawing meanwhile.
    TBitmap b(40, 20);
    TDrawItemStruct dis{0, 0, b.Canvas(), Rect(0, 0, 40, 20)};
    EXPECT_EQ(h.pc->Perform(CN_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis)), 1);
    h.pc->EndUpdate();
    EXPECT_EQ(h.pc->UpdateCount(), 0);
    EXPECT_FALSE(h.pc->RedrawSuspended());
    h.pc->EndUpdate();   // never below 0
    EXPECT_EQ(h.pc->UpdateCount(), 0);

    // A show handler that raises goes to the application's handler; the
    // page change completes.
    std::vector<std::string> reported;
    auto saved = Application->OnException;
    Application->OnException = [&](rtl::TObject*, const std::exception& e) { reported.push_back(e.what()); };
    h.sheets[1]->OnShow = [](rtl::TObject*) { throw std::runtime_error("show failed"); };
    h.sheets[0]->OnHide = [](rtl::TObject*) { throw std::runtime_error("hide failed"); };
    EXPECT_NO_THROW(h.pc->SetActivePageIndex(1));
    Application->OnException = saved;
    EXPECT_EQ(h.pc->ActivePageIndex(), 1);
    EXPECT_TRUE(h.sheets[1]->Visible());
    EXPECT_FALSE(h.sheets[0]->Visible());
    EXPECT_EQ(reported.size(), 2u);
}

TEST(ExPageControlLooks, RowsBeyondThePagesStandOutsideTheFrame)
{
    PageHost h(7);
    h.pc->SetBounds(kLeft, kTop, 200, kH);
    h.pc->SetMultiLine(true);
    h.pc->SetScrollOpposite(true);
    for (TExTabSheet* s : h.sheets) s->SetCaption("Page number");
    h.Show();
    h.pc->SetActivePageIndex(6);
    ASSERT_GT(h.pc->RowCount(), 2);
    const TRect box = h.pc->PageSideRect();
    ASSERT_LT(box.Bottom, kH);
    auto img = h.Image();
    // The page's bottom border runs above the far rows; below it the strip
    // colour and the far tabs' outlines.
    EXPECT_EQ(h.Px(*img, 100, box.Bottom - 1), kBorder);
    EXPECT_EQ(h.Px(*img, 100, box.Bottom - 2), ColorToRGB(clBtnFace));
    const TRect far = h.pc->PageTabRect(0);
    EXPECT_GE(far.Top, box.Bottom);
    EXPECT_EQ(h.Px(*img, far.Left, (far.Top + far.Bottom) / 2), kBorder);
    EXPECT_EQ(h.Px(*img, far.Left + 3, far.Top + 3), ColorToRGB(clBtnFace));
    // The active tab at the top opens into its page.
    const TRect act = h.pc->PageTabRect(6);
    EXPECT_EQ(act.Top, 2);
    EXPECT_EQ(h.Px(*img, act.Left + 10, act.Bottom), ColorToRGB(clBtnFace));
    // The page fills the area between.
    EXPECT_EQ(h.sheets[6]->BoundsRect(), h.pc->DisplayRect());
}

TEST(ExPageControlLooks, SplitLineOpensTheTabsIntoThePageOnEverySide)
{
    const TColor face = ColorToRGB(clBtnFace);
    for (TTabPosition pos : {TTabPosition::tpTop, TTabPosition::tpBottom, TTabPosition::tpLeft, TTabPosition::tpRight}) {
        PageHost h(2);
        h.pc->SetTabPosition(pos);
        h.pc->SetTabOverlap(3);
        h.Show();
        auto img = h.Image();
        const int p = static_cast<int>(pos);
        const TRect r0 = h.pc->PageTabRect(0), r1 = h.pc->PageTabRect(1);
        const int left = std::min(r0.Left, r1.Left), top = std::min(r0.Top, r1.Top);
        const int right = std::max(r0.Right, r1.Right), bottom = std::max(r0.Bottom, r1.Bottom);
        const int o = 3;
        // The first and last pixels of the split line, and the border just past it.
        switch (pos) {
        case TTabPosition::tpTop:
            EXPECT_EQ(h.Px(*img, 3, bottom), face) << p;
            EXPECT_EQ(h.Px(*img, right + o - 1, bottom), face) << p;
            EXPECT_EQ(h.Px(*img, right + o + 1, bottom), kBorder) << p;
            break;
        case TTabPosition::tpBottom:
            EXPECT_EQ(h.Px(*img, 2, top - 1), face) << p;
            EXPECT_EQ(h.Px(*img, right + o - 1, top - 1), face) << p;
            EXPECT_EQ(h.Px(*img, right + o + 1, top - 1), kBorder) << p;
            break;
        case TTabPosition::tpLeft:
            EXPECT_EQ(h.Px(*img, right, 2), face) << p;
            EXPECT_EQ(h.Px(*img, right, bottom + o - 1), face) << p;
            EXPECT_EQ(h.Px(*img, right, bottom + o + 1), kBorder) << p;
            break;
        case TTabPosition::tpRight:
            EXPECT_EQ(h.Px(*img, left - 1, 3), face) << p;
            EXPECT_EQ(h.Px(*img, left - 1, bottom - 1 + o - 1), face) << p;
            EXPECT_EQ(h.Px(*img, left - 1, bottom + o + 1), kBorder) << p;
            break;
        }
    }
}
