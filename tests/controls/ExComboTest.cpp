// The combo box: button width, label placement, colours, OnDropUp and the
// flat look painted over the native combo.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "controls/ExCombo.h"
#include "platform/gui/InputSim.h"
#include "HangGuard.h"

using namespace controls;
using namespace gui;
using controls_test::Host;
using controls_test::PixelAt;

namespace {

// Places a 150 by 21 combo at (x, y) on the host form with three items; later checks rely on gamma
// being index 2 and on the default position (100, 50) for the label geometry.
TExComboBox* AddCombo(Host& h, int x = 100, int y = 50)
{
    auto* c = new TExComboBox(&h.form);
    c->SetParent(&h.form);
    c->SetBounds(x, y, 150, 21);
    c->Items()->Add("alpha");
    c->Items()->Add("beta");
    c->Items()->Add("gamma");
    return c;
}

} // namespace

TEST(ExComboBox, ButtonWidthTakesOnly14To32)
{
    Host h;
    auto* c = AddCombo(h);
    // The default width is the system's vertical scroll bar width plus 2; it is then set to 18 so
    // that rejected values can be seen to leave the width unchanged.
    EXPECT_EQ(c->ButtonWidth(), GetSystemMetrics(SM_CXVSCROLL) + 2);
    c->SetButtonWidth(18);
    // 13 and 33 lie just outside the accepted range 14 to 32, and -1 is negative, so each call is
    // ignored and the width stays 18.
    for (int v : {13, 33, -1}) {
        c->SetButtonWidth(v);
        EXPECT_EQ(c->ButtonWidth(), 18) << v;
    }
    c->SetButtonWidth(14);
    EXPECT_EQ(c->ButtonWidth(), 14);
    c->SetButtonWidth(32);
    EXPECT_EQ(c->ButtonWidth(), 32);
    EXPECT_EQ(c->Version(), "1.2.5.3");
}

TEST(ExComboBox, LabelPositions)
{
    Host h;
    auto* c = AddCombo(h);
    c->SetLabelCaption("Zone");
    TLabel* l = c->Label();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Parent(), &h.form);
    const int lw = l->Width(), lh = l->Height();
    TCanvas* lc = l->Canvas();
    lc->SetFont(l->Font());
    const int w = lc->TextWidth("Zone");
    // centre sets the label's top so it is centred on the 21-pixel combo at top 50 (with lh = 13,
    // that is 50 + 4 = 54), and hcentre centres the label over the 150-pixel combo at left 100.
    const int centre = 50 + (21 - lh) / 2, hcentre = 100 + (150 - lw) / 2;
    struct Case {
        TLabelPosition pos;
        int left, top;
    };
    // Left placements end 4 pixels before the combo (100 - w - 4); the LeftLeft variants pin the
    // label's left edge at 96 whatever the text width; 71 is the combo's bottom (50 + 21), so
    // LeftBottom aligns the bottoms and Bottom placements start at 71 + 4 = 75.
    const Case cases[] = {
        {TLabelPosition::lpLeftTop, 100 - w - 4, 50},
        {TLabelPosition::lpLeftCenter, 100 - w - 4, centre},
        {TLabelPosition::lpLeftBottom, 100 - w - 4, 71 - lh},
        {TLabelPosition::lpTopLeft, 100, 50 - lh - 4},
        {TLabelPosition::lpBottomLeft, 100, 75},
        {TLabelPosition::lpLeftTopLeft, 96, 50},
        {TLabelPosition::lpLeftCenterLeft, 96, centre},
        {TLabelPosition::lpLeftBottomLeft, 96, 71 - lh},
        {TLabelPosition::lpTopCenter, hcentre, 50 - lh - 4},
        {TLabelPosition::lpBottomCenter, hcentre, 75},
    };
    for (const Case& k : cases) {
        c->SetLabelPosition(k.pos);
        EXPECT_EQ(l->Left(), k.left) << static_cast<int>(k.pos);
        EXPECT_EQ(l->Top(), k.top) << static_cast<int>(k.pos);
    }
    // A 13-pixel label above a combo at (100, 50) with margin 4: (100, 33).
    l->SetAutoSize(false);
    l->SetHeight(13);
    c->SetLabelPosition(TLabelPosition::lpTopLeft);
    EXPECT_EQ(l->Left(), 100);
    EXPECT_EQ(l->Top(), 33);
    // The label follows the combo.
    c->SetBounds(120, 80, 150, 21);
    EXPECT_EQ(l->Left(), 120);
    EXPECT_EQ(l->Top(), 63);
}

TEST(ExComboBox, VisibleAndEnabledCarryTheLabel)
{
    Host h;
    // This combo never gets a label caption, so hiding it has no label to carry along.
    auto* bare = AddCombo(h, 100, 100);
    bare->SetVisible(false);
    EXPECT_FALSE(bare->Visible());
    bare->SetVisible(true);

    auto* c = AddCombo(h);
    c->SetLabelCaption("Zone");
    c->SetVisible(false);
    EXPECT_FALSE(c->Label()->Visible());
    c->SetVisible(true);
    EXPECT_TRUE(c->Label()->Visible());
    c->SetEnabled(false);
    EXPECT_FALSE(c->Label()->Enabled());
    c->SetEnabled(true);
    // With LabelAlwaysEnabled set, disabling the combo leaves its label enabled.
    c->SetLabelAlwaysEnabled(true);
    c->SetEnabled(false);
    EXPECT_TRUE(c->Label()->Enabled());
    // Freeing the combo frees its label.
    delete c;
    // The form held the bare combo, c and c's label; deleting c removes both of those, leaving 1.
    EXPECT_EQ(h.form.ControlCount(), 1);
}

TEST(ExComboBox, FlatDisabledComboTakesTheParentColour)
{
    Host h;
    h.form.SetColor(0x00D0E0);
    auto* c = AddCombo(h);
    // While a flat combo is disabled it shows the form's colour and reports ParentColor;
    // re-enabling it restores its own 0xFFF0F0 and clears ParentColor, so its own colour is kept
    // across the change.
    c->SetFlatParentColor(false);
    c->SetFlat(true);
    c->SetColor(0xFFF0F0);
    c->SetEnabled(false);
    EXPECT_EQ(c->Color(), 0x00D0E0u);
    EXPECT_TRUE(c->ParentColor());
    c->SetEnabled(true);
    EXPECT_EQ(c->Color(), 0xFFF0F0u);
    EXPECT_FALSE(c->ParentColor());
}

TEST(ExComboBox, DropUpOncePerCloseAndSelectItem)
{
    Host h;
    auto* c = AddCombo(h);
    c->SetStyle(TComboBoxStyle::csDropDownList);
    int dropUps = 0, closeUps = 0;
    c->OnDropUp = [&](rtl::TObject*) { ++dropUps; };
    c->OnCloseUp = [&](rtl::TObject*) { ++closeUps; };
    h.Show();
    // Opening and then closing through the property counts one drop-up.
    c->SetDroppedDown(true);
    Application->ProcessMessages();
    c->SetDroppedDown(false);
    EXPECT_EQ(dropUps, 1);
    // Opening and closing by message goes through the same counting, giving the second drop-up and
    // close-up.
    c->Perform(CB_SHOWDROPDOWN, 1);
    Application->ProcessMessages();
    c->Perform(CB_SHOWDROPDOWN, 0);
    EXPECT_FALSE(c->DroppedDown());
    EXPECT_EQ(dropUps, 2);
    EXPECT_EQ(closeUps, 2);
    // Closing an already closed list is no close.
    c->SetDroppedDown(false);
    EXPECT_EQ(dropUps, 2);

    c->SelectItem("gamma");
    EXPECT_EQ(c->ItemIndex(), 2);
    // Selecting an absent item leaves the selection at gamma.
    c->SelectItem("delta");
    EXPECT_EQ(c->ItemIndex(), 2);
}

// The list the user drops down follows every kind of change of Items, and
// a long list filled item by item stays quick (each addition used to
// rebuild every row: 10,000 items took about a minute).
TEST(ExComboBox, ShownListFollowsItemsAndGrowsQuickly)
{
    Host h;
    auto* c = AddCombo(h);   // alpha, beta, gamma
    c->SetStyle(TComboBoxStyle::csDropDownList);
    // Reads each row by selecting it and taking Text; "?" marks a row that could not be selected,
    // and the earlier selection is restored afterwards.
    auto shown = [&] {
        std::vector<std::string> out;
        const int keep = c->ItemIndex();
        for (int i = 0; i < c->Items()->Count(); ++i) {
            c->SetItemIndex(i);
            out.push_back(c->ItemIndex() == i ? c->Text() : "?");
        }
        c->SetItemIndex(keep);
        return out;
    };
    struct Case {
        const char* what;
        std::function<void(rtl::TStringList*)> edit;
        std::vector<std::string> expected;
    };
    // Each edit applies to the result of the one before, for example exchange swaps rows 0 and 3
    // of beta, beta, omega, delta. Sorted stays on through the later cases, so the refill of y
    // then x shows x, y.
    const Case cases[] = {
        {"append", [](rtl::TStringList* l) { l->Add("delta"); }, {"alpha", "beta", "gamma", "delta"}},
        {"insert in the middle", [](rtl::TStringList* l) { l->Insert(1, "beta"); },
         {"alpha", "beta", "beta", "gamma", "delta"}},
        {"delete the first", [](rtl::TStringList* l) { l->Delete(0); }, {"beta", "beta", "gamma", "delta"}},
        {"rename one", [](rtl::TStringList* l) { l->SetStrings(2, "omega"); }, {"beta", "beta", "omega", "delta"}},
        {"exchange", [](rtl::TStringList* l) { l->Exchange(0, 3); }, {"delta", "beta", "omega", "beta"}},
        {"sorted", [](rtl::TStringList* l) { l->SetSorted(true); }, {"beta", "beta", "delta", "omega"}},
        {"replace all", [](rtl::TStringList* l) { l->SetText("x\ny\n"); }, {"x", "y"}},
        {"clear", [](rtl::TStringList* l) { l->Clear(); }, {}},
        {"refill", [](rtl::TStringList* l) { l->Add("y"); l->Add("x"); }, {"x", "y"}},
    };
    for (const Case& k : cases) {
        k.edit(c->Items());
        EXPECT_EQ(shown(), k.expected) << k.what;
    }
    // The selection keeps its row through an addition at the end.
    c->SetItemIndex(1);
    c->Items()->Add("z");
    EXPECT_EQ(c->ItemIndex(), 1);
    EXPECT_EQ(c->Text(), "y");

    // Sorting is switched off first so that each addition appends, and item i ends up at index i,
    // which is why item 9876 is at 9876.
    c->Items()->SetSorted(false);
    c->Items()->Clear();
    const auto t0 = tectest::CpuClock::now();
    for (int i = 0; i < 10000; ++i) c->Items()->Add("item " + std::to_string(i));
    // A hang guard only; the benchmark reports the time.
    EXPECT_LT(tectest::CpuClock::now() - t0, std::chrono::seconds(20));
    c->SelectItem("item 9876");
    EXPECT_EQ(c->ItemIndex(), 9876);
    EXPECT_EQ(c->Text(), "item 9876");
}

TEST(ExComboBox, FlatFrameAndButtonArePaintedOverTheNativeCombo)
{
    Host h;
    h.form.SetColor(0x00D0E0);
    auto* c = AddCombo(h, 20, 20);
    c->SetStyle(TComboBoxStyle::csDropDownList);
    c->SetFlatLineColor(clRed);
    h.Show();
    auto plain = h.Image();
    c->SetFlat(true);
    auto img = h.Image();
    controls_test::Keep(*img, "combo-flat");
    // The outer ring in the parent's colour, then the flat line in red.
    EXPECT_EQ(PixelAt(*img, 20, 30), 0x00D0E0u);
    EXPECT_EQ(PixelAt(*img, 20 + 50, 20), 0x00D0E0u);
    EXPECT_EQ(PixelAt(*img, 20 + 50, 21), 0x0000FFu);
    EXPECT_EQ(PixelAt(*img, 20 + 50, 20 + 19), 0x0000FFu);
    // The non-flat image has no red there, so the flat painting is what draws that line.
    EXPECT_NE(PixelAt(*plain, 20 + 50, 21), 0x0000FFu);

    // The button: themed, then classic once the theme is switched off
    // (asked again at the next paint).
    auto buttonPixels = [&](TBitmap& b) {
        std::string px;
        // The sampled area is the button: from its left edge plus 1 up to 2 pixels short of the
        // combo's right edge (170), on rows 22 to 38, inside the frame.
        const int x0 = 20 + 150 - c->ButtonWidth() + 1;
        for (int y = 22; y < 39; ++y)
            for (int x = x0; x < 20 + 148; ++x) px += std::to_string(PixelAt(b, x, y)) + ",";
        return px;
    };
    const std::string themed = buttonPixels(*img);
    // Invalidate forces a fresh paint, and that paint checks the theme setting again, so the
    // classic button is drawn.
    gui::SetThemeActive(false);
    c->Invalidate();
    auto classic = h.Image();
    controls_test::Keep(*classic, "combo-flat-classic");
    EXPECT_NE(buttonPixels(*classic), themed);
    // Classic: a flat frame-control button, its face in clBtnFace.
    EXPECT_EQ(PixelAt(*classic, 20 + 150 - 6, 30 - 6), ColorToRGB(clBtnFace));
}
