// The caption panel: collapse and expand with FullHeight, its painting
// probed pixel by pixel, and the mouse (buttons, anchors, moving and sizing
// through the window system's hit codes).

#include <gtest/gtest.h>

#include <set>

#include "ControlsFixture.h"
#include "controls/ExPanel.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StepPause.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"

namespace ex_panel_test {

using namespace controls;
using namespace gui;
using controls_test::Host;
using controls_test::PixelAt;

namespace {

// Animations without delay; the sleep hook counts the steps.
struct NoDelay {
    // Raised once per call of the sleep hook, so it equals the number of animation steps run;
    // tests compare it with CollapsSteps or with the step at which they intervened.
    int steps = 0;
    // Runs after the count is raised and gets the new count, so a test can read the height or act
    // (expand, click, free the form) at a chosen step while the animation is still in progress.
    std::function<void(int)> onStep;
    NoDelay()
    {
        // The requested delay is ignored, so no animation step ever waits; the hook stays
        // installed for as long as this object lives.
        SetAnimationSleepHandler([this](int) {
            ++steps;
            if (onStep) onStep(steps);
        });
    }
    // Clearing the hook matters because the lambda captures this; a later animation would
    // otherwise call into a destroyed NoDelay.
    ~NoDelay() { SetAnimationSleepHandler(nullptr); }
};

// Counts CollapsChanged calls, so a test can see the notification even when SetCollaps does not
// change the state.
class CountingPanel : public TExPanel {
public:
    using TExPanel::TExPanel;
    // Starts at zero for each new panel and is raised once per CollapsChanged call.
    int collapsChanged = 0;
    void CollapsChanged() override { ++collapsChanged; }
};

// The form is passed as owner and as parent, and both bevels are turned off. Callers may still
// delete the panel early, as the collapsed-heights loop does.
TExPanel* MakePanel(TForm& form, int l, int t, int w, int h)
{
    auto* p = new TExPanel(&form);
    p->SetParent(&form);
    p->SetBevelOuter(TBevelCut::bvNone);
    p->SetBevelInner(TBevelCut::bvNone);
    p->SetBounds(l, t, w, h);
    return p;
}

} // namespace

// ------------------------------------------------------------------ collapse

TEST(ExPanel, CollapsedHeightsTable)
{
    // The table rows fit collapsed height = caption height - 2, plus BorderWidth + 4 with a
    // shadow, plus 18 with a status bar. For example, 19 - 2 + (2 + 4) = 23, and 20 - 2 + 18 = 36.
    struct Case {
        int captionHeight, borderWidth;
        bool shadow, statusBar;
        int expected;
    } cases[] = {
        {19, 0, false, false, 17},
        {19, 2, true, false, 23},    // extra = BorderWidth + 4
        {19, 2, false, false, 17},   // no shadow: no extra
        {20, 0, false, true, 36},    // status bar 18 stays visible
    };
    Host h;
    NoDelay nd;
    for (const Case& c : cases) {
        // Every row starts from a fresh 93-pixel panel, so FullHeight is 93 in each row and no
        // setting carries over from the previous case.
        auto* p = MakePanel(h.form, 0, 0, 200, 93);
        p->Caption()->SetVisible(true);
        p->Caption()->SetHeight(c.captionHeight);
        p->SetBorderWidth(c.borderWidth);
        p->SetBorderShadow(c.shadow);
        p->StatusBar()->SetVisible(c.statusBar);
        // CollapsSteps is left at its default, so the collapse applies the final height at once
        // and takes no steps.
        p->SetCollaps(true);
        EXPECT_EQ(p->Height(), c.expected) << c.captionHeight << " " << c.borderWidth;
        // While collapsed, FullHeight still holds the expanded height; SetCollaps(false) restores
        // exactly that value.
        EXPECT_EQ(p->FullHeight(), 93);
        p->SetCollaps(false);
        EXPECT_EQ(p->Height(), 93);
        // Freed at the end of each row, so the next row's panel is the only one on the form.
        delete p;
    }
}

TEST(ExPanel, StepsSwapTheColourOnlyWhenAnimated)
{
    Host h;
    NoDelay nd;
    auto* p = MakePanel(h.form, 0, 0, 200, 120);
    p->SetColor(0x00FF00);
    p->SetCollaps(true);
    EXPECT_EQ(p->Color(), 0x00FF00u);   // CollapsSteps 0: no swap, no steps
    EXPECT_EQ(nd.steps, 0);
    p->SetCollaps(false);
    EXPECT_EQ(p->Color(), 0x00FF00u);

    // From here on the panel animates: four steps, and CollapsColor replaces the panel colour for
    // the duration of the collapsed state.
    p->SetCollapsSteps(4);
    p->SetCollapsColor(0x0000FF);
    std::vector<int> heights;
    // Records the height after each sleep, so the vector shows every intermediate height rather
    // than only the end result.
    nd.onStep = [&](int) { heights.push_back(p->Height()); };
    p->SetCollaps(true);
    EXPECT_EQ(p->Color(), 0x0000FFu);
    // step = (120 - 20 - 0) div 4 = 25, then the final height 18.
    EXPECT_EQ(heights, (std::vector<int>{95, 70, 45, 20}));
    // The fourth step stops at the caption height of 20; the final assignment then gives the
    // collapsed height 20 - 2 = 18, as in the table.
    EXPECT_EQ(p->Height(), 18);
    heights.clear();
    p->SetCollaps(false);
    // Expanding brings back the colour that was set before the collapse, not CollapsColor.
    EXPECT_EQ(p->Color(), 0x00FF00u);
    // step = (FullHeight 120 - 20) div 4 = 25 from 18.
    EXPECT_EQ(heights, (std::vector<int>{43, 68, 93, 118}));
    // The last step stops at 118, two pixels short, so the final assignment supplies the rest of
    // FullHeight.
    EXPECT_EQ(p->Height(), 120);
}

// Checks that a Height set while expanded becomes FullHeight, while a Height set while collapsed
// changes only the current size.
TEST(ExPanel, HeightWhileCollapsedKeepsFullHeight)
{
    Host h;
    NoDelay nd;
    auto* p = MakePanel(h.form, 0, 0, 200, 93);
    p->SetHeight(150);
    EXPECT_EQ(p->FullHeight(), 150);
    p->SetCollaps(true);
    p->SetHeight(40);
    EXPECT_EQ(p->Height(), 40);
    EXPECT_EQ(p->FullHeight(), 150);
    p->SetCollaps(false);
    // Expanding returns to 150, the FullHeight recorded before the collapse, not to the 40 set
    // while collapsed.
    EXPECT_EQ(p->Height(), 150);
    // Caption on the left: Width is the full extent instead.
    p->Caption()->SetPosition(TCaptionPosition::cpLeft);
    p->SetWidth(180);
    EXPECT_EQ(p->FullHeight(), 180);
    p->SetHeight(90);
    // With the caption on the left, SetHeight no longer touches FullHeight; it stays at the width
    // of 180.
    EXPECT_EQ(p->FullHeight(), 180);
}

TEST(ExPanel, SameStateFiresEndButNotMinimizeOrMaximize)
{
    Host h;
    NoDelay nd;
    // Uses CountingPanel directly, without MakePanel, because the override is what is being
    // counted; bevels stay at their defaults.
    auto* p = new CountingPanel(&h.form);
    p->SetParent(&h.form);
    p->SetBounds(0, 0, 100, 80);
    int mins = 0, maxs = 0, ends = 0;
    p->OnMinimize = [&](rtl::TObject*) { ++mins; };
    p->OnMaximize = [&](rtl::TObject*) { ++maxs; };
    p->OnEndCollapsExpand = [&](rtl::TObject*) { ++ends; };
    // The panel starts expanded, so this call leaves the state unchanged. It still notifies
    // CollapsChanged and OnEndCollapsExpand, but neither OnMinimize nor OnMaximize.
    p->SetCollaps(false);
    EXPECT_EQ(p->collapsChanged, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(mins + maxs, 0);
    p->SetCollaps(true);
    EXPECT_EQ(mins, 1);
    p->SetCollaps(true);
    EXPECT_EQ(mins, 1);
    // Three end events so far: one for the unchanged expand, one for the real collapse and one for
    // the repeated collapse.
    EXPECT_EQ(ends, 3);
    p->SetCollaps(false);
    EXPECT_EQ(maxs, 1);
}

// An expand asked for during the collapse animation (input pumped between
// its steps) waits for the animation, then runs: the OnMaximize fired when
// it was asked tells of a change that happens.
TEST(ExPanel, NestedExpandDuringTheAnimationRunsAfterIt)
{
    Host h;
    NoDelay nd;
    auto* p = MakePanel(h.form, 0, 0, 200, 120);
    // With three steps, the nested request arrives while two steps of the collapse are still to
    // run.
    p->SetCollapsSteps(3);
    int mins = 0, maxs = 0;
    p->OnMinimize = [&](rtl::TObject*) { ++mins; };
    p->OnMaximize = [&](rtl::TObject*) { ++maxs; };
    nd.onStep = [&](int step) {
        if (step == 1) p->SetCollaps(false);   // input pumped during the animation
    };
    p->SetCollaps(true);
    // The collapse and the queued expand each ran once, so each event fired once and the panel
    // ends expanded at its full 120.
    EXPECT_FALSE(p->Collaps());
    EXPECT_EQ(mins, 1);
    EXPECT_EQ(maxs, 1);
    EXPECT_EQ(p->Height(), 120);
}

TEST(ExPanel, FormFreedDuringTheAnimationEndsItCleanly)
{
    NoDelay nd;
    // The form has no owner, so the test can delete it in the middle of the animation; because the
    // form owns the panel, deleting it frees the panel as well.
    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 300, 200);
    auto* p = MakePanel(*form, 0, 0, 200, 150);
    // Ten steps leave eight still to run when the form goes at step 2.
    p->SetCollapsSteps(10);
    int ends = 0;
    p->OnEndCollapsExpand = [&](rtl::TObject*) { ++ends; };
    form->Show();
    nd.onStep = [&](int step) {
        if (step == 2) delete form;
    };
    p->SetCollaps(true);
    // The animation stops right after the step in which its panel was freed, and no end event
    // reaches the freed panel.
    EXPECT_EQ(nd.steps, 2);
    EXPECT_EQ(ends, 0);
}

TEST(ExPanel, FullHeightGoesThroughTheComponentStream)
{
    Host h;
    NoDelay nd;
    // The panel is collapsed before writing, so the stream holds a FullHeight of 93 while Height
    // itself is smaller.
    auto* p = MakePanel(h.form, 0, 0, 200, 93);
    p->SetCollaps(true);
    rtl::TMemoryStream s;
    {
        rtl::TWriter w(s);
        w.WriteDefinedProperties(p);
    }
    auto* q = MakePanel(h.form, 0, 0, 50, 50);
    s.SetPosition(0);
    rtl::TReader r(s);
    r.ReadProperty(q);
    // The 50-pixel panel takes the streamed FullHeight of 93.
    EXPECT_EQ(q->FullHeight(), 93);
}

TEST(ExPanel, DefaultsAndCopies)
{
    Host h;
    auto* p = MakePanel(h.form, 0, 0, 100, 100);
    EXPECT_EQ(p->Version(), "1.9.0.0");
    EXPECT_EQ(p->Caption()->Height(), 20);
    EXPECT_EQ(p->Caption()->Color(), clHighlight);
    EXPECT_EQ(p->StatusBar()->Height(), 18);
    EXPECT_EQ(p->CollapsColor(), 0x808080u);
    EXPECT_EQ(p->URLColor(), 0xFF0000u);
    EXPECT_TRUE(p->AutoHideChildren());
    p->Caption()->SetShadeLight(100);
    // A ShadeLight of 100 reads back as 200, so smaller values are raised to 200.
    EXPECT_EQ(p->Caption()->ShadeLight(), 200);

    auto* q = MakePanel(h.form, 0, 0, 60, 60);
    p->Caption()->SetText("not copied");
    p->Caption()->SetCloseButton(true);
    p->SetText("<b>body</b>");
    p->SetCanMove(true);
    p->SetHeight(77);
    // Assign copies caption buttons, CanMove, Height and body text, but not the caption text or
    // the Width; q keeps its own width of 60.
    q->Assign(p);
    EXPECT_TRUE(q->Caption()->CloseButton());
    EXPECT_EQ(q->Caption()->Text(), "");
    EXPECT_TRUE(q->CanMove());
    EXPECT_EQ(q->Height(), 77);
    EXPECT_EQ(q->Width(), 60);
    // PlainText is the assigned body text with its markup tags removed.
    EXPECT_EQ(q->PlainText(), "body");
    rtl::TComponent other(nullptr);
    // The source must be a panel; a plain TComponent makes Assign throw EConvertError.
    EXPECT_THROW(q->Assign(&other), rtl::EConvertError);
}

TEST(ExPanel, ChildrenHiddenWhileCollapsedKeepTheirOwnState)
{
    Host h;
    NoDelay nd;
    auto* p = MakePanel(h.form, 0, 0, 200, 120);
    auto* a = new TPanel(&h.form);
    a->SetParent(p);
    auto* b = new TPanel(&h.form);
    b->SetParent(p);
    // b is hidden by the test itself before the collapse, while a is still visible.
    b->SetVisible(false);
    p->SetCollaps(true);
    EXPECT_FALSE(a->Visible());
    p->SetCollaps(false);
    EXPECT_TRUE(a->Visible());
    // AutoHideChildren hid a during the collapse and showed it again afterwards, while b keeps the
    // hidden state it had before.
    EXPECT_FALSE(b->Visible());
}

// ------------------------------------------------------------------- painting

TEST(ExPanel, GradientBandsAndRounding)
{
    // A 320 by 10 bitmap: with the band count seen below, each band is 10 pixels wide.
    TBitmap b;
    b.SetSize(320, 10);
    // Asks for 64 steps but gets 32 distinct colours over 320 pixels, that is 10-pixel bands; the
    // probes sit in the middle of band 16 and of the last band, 31.
    TCustomExPanel::DrawPanelGradient(*b.Canvas(), 0x000000, 0xFFFFFF, 64, {0, 0, 320, 10}, true);
    std::set<TColor> colours;
    for (int x = 0; x < 320; ++x) colours.insert(b.Canvas()->Pixels(x, 5));
    EXPECT_EQ(colours.size(), 32u);
    EXPECT_EQ(b.Canvas()->Pixels(16 * 10 + 5, 5) & 0xFF, 128u);
    EXPECT_EQ(b.Canvas()->Pixels(31 * 10 + 5, 5) & 0xFF, 247u);
    // The first band is exactly the start colour.
    EXPECT_EQ(b.Canvas()->Pixels(0, 5), 0x000000u);
    // Zero steps: one band.
    TCustomExPanel::DrawPanelGradient(*b.Canvas(), 0x0000FF, 0x00FF00, 0, {0, 0, 320, 10}, true);
    // With a single band, even the last column keeps the start colour.
    EXPECT_EQ(b.Canvas()->Pixels(319, 5), 0x0000FFu);
    // Weight 100 returns the first colour unchanged.
    EXPECT_EQ(TCustomExPanel::BlendColor(0xFF0000, 0x0000FF, 100), 0xFF0000u);
    // Weight 50 gives the midpoint of each channel: 0xC8 (200) against 0 gives 0x64 (100).
    EXPECT_EQ(TCustomExPanel::BlendColor(0xC80000, 0x000000, 50), 0x640000u);
}

TEST(ExPanel, BodyGradientBorderAndFrame)
{
    Host h(400, 200);
    // The body is 320 pixels wide, the same width as the gradient bitmap above, so x = 165 and x =
    // 315 show the same band values, 128 and 247.
    auto* p = MakePanel(h.form, 0, 0, 320, 100);
    p->SetColor(0x000000);
    p->SetColorTo(0xFFFFFF);
    p->SetGradientDirection(TGradientDirection::gdHorizontal);
    p->SetBorderColor(clNone);
    h.Show();
    auto img = h.Image();
    EXPECT_EQ(PixelAt(*img, 165, 50) & 0xFF, 128u);
    EXPECT_EQ(PixelAt(*img, 315, 50) & 0xFF, 247u);
    // No border colour: a one-pixel frame in the panel colour.
    EXPECT_EQ(PixelAt(*img, 319, 50), 0x000000u);
    // The top row is also part of the frame, so it shows the panel colour instead of the grey of
    // the gradient at that column.
    EXPECT_EQ(PixelAt(*img, 165, 0), 0x000000u);

    p->SetBorderWidth(1);
    p->SetBorderColor(0x0000FF);
    img = h.Image();
    EXPECT_EQ(PixelAt(*img, 0, 50), 0x0000FFu);
    EXPECT_EQ(PixelAt(*img, 319, 50), 0x0000FFu);
    p->SetBorderShadow(true);
    img = h.Image();
    // With the shadow on, the border colour moves inward to x = 317, leaving x = 318 for the
    // shadow line.
    EXPECT_EQ(PixelAt(*img, 317, 50), 0x0000FFu);
    // The inner shadow line mixes the border colour half with clBtnFace.
    EXPECT_EQ(PixelAt(*img, 318, 50), TCustomExPanel::BlendColor(0x0000FF, clBtnFace, 50));
}

TEST(ExPanel, HorizontalShadeRunsBetweenItsEndColours)
{
    Host h(400, 200);
    auto* p = MakePanel(h.form, 0, 0, 300, 100);
    p->Caption()->SetVisible(true);
    p->Caption()->SetColor(0xFFFFFF);
    p->Caption()->SetShadeLight(255);
    p->Caption()->SetShadeType(TShadeType::stHShade);
    // The shade is a bitmap held by the panel and as wide as the panel, 300 pixels.
    TBitmap* shade = p->CaptionShade();
    ASSERT_EQ(shade->Width(), 300);
    EXPECT_EQ(shade->Canvas()->Pixels(0, 5), 0x848484u);     // 255 - 123 = 132
    EXPECT_EQ(shade->Canvas()->Pixels(299, 5), 0xFBFBFBu);   // 255 - 4 = 251
    p->Caption()->SetShadeType(TShadeType::stHShadeInv);
    // The same bitmap pointer shows the inverted shade without being fetched again, so changing
    // the shade type redraws the bitmap in place.
    EXPECT_EQ(shade->Canvas()->Pixels(0, 5), 0xFBFBFBu);
    // The shade shows in the caption of a flat rectangle.
    p->Caption()->SetFlat(true);
    h.Show();
    auto img = h.Image();
    // x = 2 is near the left end of the caption, which after the inversion holds the light end.
    EXPECT_EQ(PixelAt(*img, 2, 10), 0xFBFBFBu);
}

TEST(ExPanel, EveryShadeOfASquareCaptionPaints)
{
    Host h(200, 200);
    auto* p = MakePanel(h.form, 0, 0, 40, 80);
    p->Caption()->SetVisible(true);
    p->Caption()->SetHeight(40);
    p->Caption()->SetColor(0x0080FF);
    h.Show();
    // Paints every shade type up to stBitmapLStretch in all three shapes; each h.Image() forces a
    // paint, and the test only needs these paints to finish.
    for (int t = 0; t <= static_cast<int>(TShadeType::stBitmapLStretch); ++t) {
        p->Caption()->SetShadeType(static_cast<TShadeType>(t));
        for (auto shape : {TCaptionShape::csRectangle, TCaptionShape::csRounded, TCaptionShape::csSemiRounded}) {
            p->Caption()->SetShape(shape);
            h.Image();
        }
    }
    p->Caption()->SetShadeType(TShadeType::stIRadial);
    p->Caption()->SetShadeLight(255);
    // Inner radial: full light in the middle, dark in the corners.
    EXPECT_EQ(p->CaptionShade()->Canvas()->Pixels(20, 20), 0x0080FFu);
    // A corner's middle byte stays below 0x10, far darker than the 0x80 in the caption colour.
    EXPECT_LT(p->CaptionShade()->Canvas()->Pixels(0, 0) & 0xFF00, 0x1000u);
}

TEST(ExPanel, CaptionButtonsInFourLayouts)
{
    struct Case {
        TCaptionButtonPosition bp;
        TCaptionPosition cp;
        // The table places the crossing 7 pixels in from the corner on the button side. With a
        // left caption, cbpRight puts the buttons at the top and cbpLeft at the bottom (y = 113).
        int crossX, crossY;   // the crossing of the close button's lines
    } cases[] = {
        {TCaptionButtonPosition::cbpRight, TCaptionPosition::cpTop, 200 - 7, 7},
        {TCaptionButtonPosition::cbpRight, TCaptionPosition::cpLeft, 7, 7},
        {TCaptionButtonPosition::cbpLeft, TCaptionPosition::cpTop, 7, 7},
        {TCaptionButtonPosition::cbpLeft, TCaptionPosition::cpLeft, 7, 120 - 7},
    };
    for (const Case& c : cases) {
        Host h(300, 200);
        auto* p = MakePanel(h.form, 0, 0, 200, 120);
        p->Caption()->SetVisible(true);
        p->Caption()->SetColor(0x800000);
        p->Caption()->SetFlat(true);
        p->Caption()->SetCloseButton(true);
        p->Caption()->SetMinMaxButton(true);
        p->Caption()->SetMinMaxButtonColor(0x00FF00);
        p->Caption()->SetButtonPosition(c.bp);
        p->Caption()->SetPosition(c.cp);
        h.Show();
        auto img = h.Image();
        EXPECT_EQ(PixelAt(*img, c.crossX, c.crossY), 0xFFFFFFu) << int(c.bp) << int(c.cp);
        // The min/max triangle lies 12 pixels further along the caption.
        int gx = 0, gy = 0;
        // The scan keeps the last green pixel in row order, which is enough to find where the
        // triangle lies.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                if (PixelAt(*img, x, y) == 0x00FF00u) { gx = x; gy = y; }
        EXPECT_NE(gx + gy, 0) << "no triangle " << int(c.bp) << int(c.cp);
        // The caption runs along x when it is on top and along y when it is on the left, so the
        // 12-pixel offset (give or take 4) is measured along that axis.
        if (c.cp == TCaptionPosition::cpTop) { EXPECT_NEAR(std::abs(gx - c.crossX), 12, 4); }
        else EXPECT_NEAR(std::abs(gy - c.crossY), 12, 4);
    }
}

// The caption text keeps 20 pixels clear of each button beside it, on top
// of the close button's own 12.
TEST(ExPanel, CaptionTextKeepsClearOfTheButtons)
{
    for (TCaptionPosition cp : {TCaptionPosition::cpTop, TCaptionPosition::cpLeft}) {
        // Index 0 has no buttons, 1 has the close button, and 2 has both buttons.
        int start[3] = {};  // text edge with no button, the close button, both
        for (int buttons = 0; buttons < 3; ++buttons) {
            Host h(300, 300);
            auto* p = MakePanel(h.form, 0, 0, 200, 200);
            p->Caption()->SetVisible(true);
            p->Caption()->SetColor(0xFFFFFF);
            p->Caption()->SetFlat(true);
            p->Caption()->Font()->SetColor(0x000000);
            p->Caption()->SetCloseButtonColor(0x0000FF);
            p->Caption()->SetMinMaxButtonColor(0x00FF00);
            p->Caption()->SetButtonPosition(TCaptionButtonPosition::cbpLeft);
            p->Caption()->SetPosition(cp);
            p->Caption()->SetCloseButton(buttons >= 1);
            p->Caption()->SetMinMaxButton(buttons == 2);
            p->Caption()->SetText("<b>Places</b>");
            h.Show();
            auto img = h.Image();
            int minX = 999, maxY = -1;
            // Black text counts as dark, while the blue close button, green min/max button and
            // white caption each have a channel at 0x60 or above, so none of them count.
            auto dark = [](uint32_t c) { return (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c >> 16) < 0x60; };
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    if (dark(PixelAt(*img, x, y))) {
                        minX = std::min(minX, x);
                        maxY = std::max(maxY, y);
                    }
            ASSERT_GE(maxY, 0) << int(cp) << " " << buttons;
            // A left caption's text runs upward and its buttons sit at the bottom, so the lowest
            // text pixel is negated; that way, moving away from the buttons raises the value, as
            // minX does on top.
            start[buttons] = cp == TCaptionPosition::cpTop ? minX : -maxY;
        }
        SCOPED_TRACE(int(cp));
        // 32 = the close button's 12 plus the 20-pixel clearance.
        EXPECT_EQ(start[1] - start[0], 32);
        // The min/max button adds another 20: 12 + 20 + 20 = 52.
        EXPECT_EQ(start[2] - start[0], 52);
    }
}

TEST(ExPanel, RotatedCaptionOnTheLeft)
{
    Host h(300, 300);
    auto* p = MakePanel(h.form, 0, 0, 150, 200);
    p->Caption()->SetVisible(true);
    p->Caption()->SetColor(0xFFFFFF);
    p->Caption()->SetFlat(true);
    p->Caption()->Font()->SetColor(0x000000);
    p->Caption()->SetPosition(TCaptionPosition::cpLeft);
    p->Caption()->SetText("<b>Locations</b>");
    h.Show();
    auto img = h.Image();
    int minX = 999, maxX = -1, minY = 999, maxY = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 150; ++x)
            if (PixelAt(*img, x, y) == 0x000000u) {
                minX = std::min(minX, x); maxX = std::max(maxX, x);
                minY = std::min(minY, y); maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0);
    // The caption band is 20 pixels, the default caption height, so all of the text lies in the
    // first 20 columns.
    EXPECT_LT(maxX, 20);                       // inside the caption band
    // The text is more than twice as tall as it is wide, so it is drawn rotated along the band.
    EXPECT_GT(maxY - minY, 2 * (maxX - minX)); // running up the band
}

// ---------------------------------------------------------------------- mouse

TEST(ExPanel, HitCodesForCaptionAndEdges)
{
    Host h(400, 300);
    NoDelay nd;
    auto* p = MakePanel(h.form, 10, 10, 200, 100);
    p->Caption()->SetVisible(true);
    p->Caption()->SetCloseButton(true);
    p->SetCanMove(true);
    p->SetCanSize(true);
    h.Show();
    // WM_NCHITTEST takes screen coordinates in lParam, so each client point is converted first.
    auto hit = [&](int x, int y) {
        const TPoint s = p->ClientToScreen({x, y});
        return static_cast<int>(p->Perform(WM_NCHITTEST, 0, MAKELPARAM(s.X, s.Y)));
    };
    // The caption strip of the 200 by 100 panel moves the panel; a point on the close button stays
    // a client hit so the button gets the click.
    EXPECT_EQ(hit(50, 10), HTCAPTION);
    EXPECT_EQ(hit(195, 10), HTCLIENT);   // on the close button
    EXPECT_EQ(hit(197, 50), HTRIGHT);
    EXPECT_EQ(hit(50, 97), HTBOTTOM);
    EXPECT_EQ(hit(196, 96), HTBOTTOMRIGHT);
    EXPECT_EQ(hit(50, 50), HTCLIENT);
    p->SetCollaps(true);
    // Once collapsed, the bottom-right corner no longer resizes the panel.
    EXPECT_EQ(hit(p->Width() - 1, p->Height() - 1), HTCLIENT);
    p->SetCanMove(false);
    // Without CanMove, the caption is an ordinary client area.
    EXPECT_EQ(hit(50, 10), HTCLIENT);
}

TEST(ExPanel, DragMovesAndSizingHonoursConstraints)
{
    Host h(500, 400);
    auto* p = MakePanel(h.form, 10, 10, 200, 100);
    p->Caption()->SetVisible(true);
    p->SetCanMove(true);
    p->SetCanSize(true);
    p->Constraints()->MinWidth = 100;
    p->Constraints()->MinHeight = 50;
    int ends = 0;
    p->OnEndMoveSize = [&](rtl::TObject*) { ++ends; };
    h.Show();
    // The drag starts in the caption strip at (50, 10).
    sim::MouseDown(p, TMouseButton::mbLeft, 50, 10);
    sim::MouseMove(p, 80, 30);
    sim::MouseUp(p, TMouseButton::mbLeft, 50, 10);   // the panel moved under the mouse
    // The mouse moved by (30, 20), so the panel moved from (10, 10) to (40, 30).
    EXPECT_EQ(p->Left(), 40);
    EXPECT_EQ(p->Top(), 30);
    EXPECT_EQ(ends, 1);
    // Size at the corner, far below the minimum.
    sim::MouseDown(p, TMouseButton::mbLeft, 198, 98);
    // The corner is dragged far inward: about 22 by 12 would result, but the constraints hold the
    // size at 100 by 50, and FullHeight follows the new height.
    sim::MouseMove(p, 20, 10);
    sim::MouseUp(p, TMouseButton::mbLeft, 20, 10);
    EXPECT_EQ(p->Width(), 100);
    EXPECT_EQ(p->Height(), 50);
    EXPECT_EQ(p->FullHeight(), 50);
    EXPECT_EQ(ends, 2);
    // FixedWidth keeps the width while the bottom edge is dragged.
    p->SetFixedWidth(true);
    // The bottom edge of the now 50-pixel-high panel is grabbed at y = 48. It moves down 50 to a
    // height of 100, while the 40-pixel sideways move leaves the width as it was.
    sim::MouseDown(p, TMouseButton::mbLeft, 50, 48);
    sim::MouseMove(p, 90, 98);
    sim::MouseUp(p, TMouseButton::mbLeft, 90, 98);
    EXPECT_EQ(p->Width(), 100);
    EXPECT_EQ(p->Height(), 100);
}

TEST(ExPanel, CloseAndMinMaxButtons)
{
    Host h(400, 300);
    NoDelay nd;
    auto* p = MakePanel(h.form, 10, 10, 200, 100);
    p->Caption()->SetVisible(true);
    p->Caption()->SetCloseButton(true);
    p->Caption()->SetMinMaxButton(true);
    p->Caption()->SetMinMaxCaption(true);
    int closes = 0, clicks = 0;
    p->OnClose = [&](rtl::TObject*) { ++closes; };
    p->OnCaptionClick = [&](rtl::TObject*) { ++clicks; };
    h.Show();
    // The min/max button (next to the close button) toggles once, and the
    // click counts as a caption click as well.
    sim::Click(p, 200 - 2 - 12 - 6, 8);
    EXPECT_TRUE(p->Collaps());
    EXPECT_EQ(clicks, 1);
    // A click elsewhere on the caption toggles through MinMaxCaption.
    sim::Click(p, 60, 8);
    EXPECT_FALSE(p->Collaps());
    // The right button acts like the left one on the close button.
    sim::Click(p, 200 - 8, 8, TMouseButton::mbRight);
    EXPECT_FALSE(p->Visible());
    EXPECT_EQ(closes, 1);
}

TEST(ExPanel, FreeOnCloseFreesAfterTheHandler)
{
    Host h(400, 300);
    auto* p = MakePanel(h.form, 10, 10, 200, 100);
    p->Caption()->SetVisible(true);
    p->Caption()->SetCloseButton(true);
    p->SetFreeOnClose(true);
    // The handle is saved so the panel can be looked up after it may have been freed.
    const HWND handle = p->Handle();
    bool aliveInHandler = false;
    // Records whether the panel can still be found through its handle while OnClose runs.
    p->OnClose = [&](rtl::TObject* s) { aliveInHandler = FindControl(handle) == s; };
    h.Show();
    sim::Click(p, 192, 8);
    EXPECT_TRUE(aliveInHandler);
    // The panel is freed only when queued messages are processed, after the handler has returned.
    Application->ProcessMessages();
    EXPECT_EQ(FindControl(handle), nullptr);
    // Freeing the panel also took it out of the form's control list.
    EXPECT_EQ(h.form.ControlCount(), 0);
}

TEST(ExPanel, AnchorsGoToTheShellOrToTheEvent)
{
    Host h(400, 300);
    std::vector<std::string> opened, clicked;
    // The hook stands in for the shell: it records each target it is given and reports success.
    SetShellOpenHandler([&](const std::string& t) {
        opened.push_back(t);
        return true;
    });
    auto* p = MakePanel(h.form, 0, 0, 380, 200);
    p->SetText("<a href=\"https://example.org\">web</a><br><a href=\"mailto:x@y.z\">mail</a><br>"
               "<a href=\"local\">here</a>");
    p->OnAnchorClick = [&](rtl::TObject*, const std::string& a) { clicked.push_back(a); };
    h.Show();
    // Find each anchor's line by probing down the left edge of the text.
    std::vector<int> rows;
    std::string last;
    // Records each y where the anchor under x = 8 turns non-empty and differs from the previous
    // row, that is, the first row of each of the three anchors.
    for (int y = 0; y < 80; ++y) {
        const std::string a = p->AnchorAt(8, y);
        if (!a.empty() && a != last) rows.push_back(y);
        last = a;
    }
    ASSERT_EQ(rows.size(), 3u);
    // Clicks two pixels below each first row so the click lands inside the anchor.
    for (int y : rows) sim::Click(p, 8, y + 2);
    // Removed before the assertions because the hook captures the local vector by reference.
    SetShellOpenHandler(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org", "mailto:x@y.z"}));
    // Only the anchor without a scheme prefix goes to OnAnchorClick; the other two went to the
    // shell hook.
    EXPECT_EQ(clicked, (std::vector<std::string>{"local"}));
}

TEST(ExPanel, AnchorHoverAndHint)
{
    Host h(400, 300);
    auto* p = MakePanel(h.form, 0, 0, 380, 200);
    // crCross is the cursor the panel should return to after leaving the anchor.
    p->SetCursor(crCross);
    p->SetText("<a href=\"first\">anchor</a>");
    p->SetAnchorHint(true);
    std::vector<std::string> entered, left;
    p->OnAnchorEnter = [&](rtl::TObject*, const std::string& a) { entered.push_back(a); };
    p->OnAnchorExit = [&](rtl::TObject*, const std::string& a) { left.push_back(a); };
    // The hint text arrives by reference, and the handler rewrites it in place.
    p->OnAnchorHint = [](rtl::TObject*, std::string& a) { a = "go to " + a; };
    h.Show();
    int y = -1;
    for (int yy = 0; yy < 40 && y < 0; ++yy)
        if (!p->AnchorAt(8, yy).empty()) y = yy;
    ASSERT_GE(y, 0);
    sim::MouseMove(p, 8, y + 1);
    // Over an anchor the cursor becomes the hand, and OnAnchorEnter fires once with the anchor's
    // target.
    EXPECT_EQ(p->Cursor(), crHandPoint);
    EXPECT_EQ(entered, std::vector<std::string>{"first"});
    THintInfo info;
    info.HintControl = p;
    info.CursorPos = {8, y + 1};
    // With AnchorHint on, CM_HINTSHOW fills HintStr from the anchor and OnAnchorHint, and returns
    // 0.
    EXPECT_EQ(p->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.HintStr, "go to first");
    sim::MouseMove(p, 300, 150);
    // Leaving the anchor restores crCross and fires OnAnchorExit once.
    EXPECT_EQ(p->Cursor(), crCross);
    EXPECT_EQ(left, std::vector<std::string>{"first"});
}

TEST(ExPanel, CloseDuringTheAnimationFreesThePanelAfterIt)
{
    Host h(400, 300);
    NoDelay nd;
    auto* p = MakePanel(h.form, 10, 10, 200, 150);
    p->Caption()->SetVisible(true);
    p->Caption()->SetCloseButton(true);
    p->SetFreeOnClose(true);
    p->SetCollapsSteps(4);
    const HWND handle = p->Handle();
    int ends = 0;
    p->OnEndCollapsExpand = [&](rtl::TObject*) { ++ends; };
    h.Show();
    nd.onStep = [&](int step) {
        // The click on the close button arrives between steps, while the collapse is still
        // running.
        if (step == 1) sim::Click(p, 192, 8);   // handled inside the animation's pump
    };
    p->SetCollaps(true);
    // The animation ran to its end on a living panel, then the panel goes.
    EXPECT_EQ(ends, 1);
    // All four steps ran, and OnEndCollapsExpand fired on a panel that can still be found by its
    // handle.
    EXPECT_EQ(nd.steps, 4);
    EXPECT_EQ(FindControl(handle), p);
    Application->ProcessMessages();
    // The free that was asked for mid-animation happens only once the queued messages are
    // processed.
    EXPECT_EQ(FindControl(handle), nullptr);
}

TEST(ExPanel, LoadingRecordsTheStateWithoutResizing)
{
    Host h;
    auto* p = MakePanel(h.form, 0, 0, 200, 120);
    int mins = 0;
    p->OnMinimize = [&](rtl::TObject*) { ++mins; };
    // While loading, SetCollaps records the state and fires OnMinimize but leaves the size alone.
    p->BeginLoading();
    p->SetCollaps(true);
    EXPECT_TRUE(p->Collaps());
    // Height stays at 120 even though Collaps now reads true.
    EXPECT_EQ(p->Height(), 120);
    EXPECT_EQ(mins, 1);
    p->EndLoading();
}

TEST(ExPanel, AutoSizeFitsTheTextAndTheCaption)
{
    Host h;
    auto* p = MakePanel(h.form, 0, 0, 300, 300);
    p->SetText("A line of text<br>and a second one");
    // Turning AutoSize on right away shrinks the 300 by 300 panel to fit its two lines of text.
    p->AutoSize()->SetEnabled(true);
    const int w = p->Width(), hh = p->Height();
    EXPECT_GT(w, 40);
    EXPECT_LT(w, 300);
    EXPECT_GT(hh, 20);
    EXPECT_LT(hh, 100);
    p->Caption()->SetVisible(true);
    p->SetText(p->Text());   // auto-size runs again after the text is set
    // The visible caption adds its default height of 20 to the height and leaves the width
    // unchanged.
    EXPECT_EQ(p->Height(), hh + 20);
    EXPECT_EQ(p->Width(), w);
    p->SetIndent(5);
    p->SetText(p->Text());
    // An indent of 5 widens the fitted panel by exactly 5.
    EXPECT_EQ(p->Width(), w + 5);
}

TEST(ExPanel, ThemedCaptionFollowsTheDesktopStyle)
{
    Host h(300, 200);
    auto* p = MakePanel(h.form, 0, 0, 200, 120);
    p->Caption()->SetVisible(true);
    p->Caption()->SetCloseButton(true);
    p->Caption()->SetMinMaxButton(true);
    p->Caption()->SetColor(0x0000FF);
    p->Caption()->SetShadeType(TShadeType::stXPCaption);
    h.Show();
    EXPECT_TRUE(p->IsThemed());
    // Themed caption buttons are 16 pixels; without themes they are 12.
    EXPECT_EQ(p->ButtonSize(true), 16);
    auto themed = h.Image();
    // The themed caption is the style's, not the plain red bar.
    EXPECT_NE(PixelAt(*themed, 60, 10), 0x0000FFu);
    // Turning themes off makes IsThemed false for this panel, and its buttons drop to 12 pixels.
    SetThemeActive(false);
    EXPECT_FALSE(p->IsThemed());
    EXPECT_EQ(p->ButtonSize(true), 12);
    // The invalidation makes the next image repaint in the plain style, which shows the caption
    // colour itself.
    p->Invalidate();
    auto plain = h.Image();
    EXPECT_EQ(PixelAt(*plain, 60, 10), 0x0000FFu);
}

TEST(ExPanel, PanelFreedWhileMovedLeavesNoLoopBehind)
{
    Host h(500, 400);
    auto* p = MakePanel(h.form, 10, 10, 200, 100);
    p->Caption()->SetVisible(true);
    p->SetCanMove(true);
    auto* q = MakePanel(h.form, 250, 10, 200, 100);
    q->Caption()->SetVisible(true);
    q->SetCanMove(true);
    h.Show();
    // A move is started on p, which is then deleted before the mouse is released.
    sim::MouseDown(p, TMouseButton::mbLeft, 50, 10);
    delete p;
    // Another panel moves as usual afterwards.
    sim::MouseDown(q, TMouseButton::mbLeft, 50, 10);
    sim::MouseMove(q, 60, 30);
    sim::MouseUp(q, TMouseButton::mbLeft, 60, 30);
    // q moved by the mouse offset (10, 20), from (250, 10) to (260, 30).
    EXPECT_EQ(q->Left(), 260);
    EXPECT_EQ(q->Top(), 30);
}

} // namespace ex_panel_test
