// The transparent scroll box: its coloured frame, the parent's background
// through it, and the scroll events of a drag on its bar.

#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/ExScrollBox.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/InputSim.h"

using namespace controls;
using namespace gui;
using controls_test::Host;
using controls_test::PixelAt;

TEST(ExScrollBox, FrameOnlyWithoutCtl3DAndWithABorder)
{
    Host h;
    h.form.SetColor(0x00C0FF);
    auto* box = new TExScrollBox(&h.form);
    box->SetParent(&h.form);
    box->SetBounds(20, 20, 120, 80);
    box->SetBorderColor(clNavy);
    EXPECT_EQ(box->Version(), "1.1.0.1");
    h.Show();
    auto img = h.Image();
    EXPECT_EQ(PixelAt(*img, 20, 50), ColorToRGB(clNavy));
    EXPECT_EQ(PixelAt(*img, 80, 20), ColorToRGB(clNavy));
    EXPECT_EQ(PixelAt(*img, 139, 50), ColorToRGB(clNavy));
    EXPECT_EQ(PixelAt(*img, 80, 99), ColorToRGB(clNavy));
    // Inside: the parent's colour shows through.
    EXPECT_EQ(PixelAt(*img, 80, 50), 0x00C0FFu);
    box->SetCtl3D(true);
    box->Invalidate();
    img = h.Image();
    EXPECT_NE(PixelAt(*img, 20, 50), ColorToRGB(clNavy));
    box->SetCtl3D(false);
    box->SetBorderStyle(TBorderStyle::bsNone);
    img = h.Image();
    EXPECT_NE(PixelAt(*img, 20, 50), ColorToRGB(clNavy));
}

TEST(ExScrollBox, DragOnTheBarScrollsAndEndsOnce)
{
    Host h;
    auto* box = new TExScrollBox(&h.form);
    box->SetParent(&h.form);
    box->SetBounds(10, 10, 150, 150);
    auto* big = new TPanel(&h.form);
    big->SetParent(box);
    big->SetBounds(0, 0, 120, 900);
    int steps = 0, ends = 0, hsteps = 0;
    box->OnVScroll = [&](rtl::TObject*) { ++steps; };
    box->OnVScrollEnd = [&](rtl::TObject*) { ++ends; };
    box->OnHScroll = [&](rtl::TObject*) { ++hsteps; };
    h.Show();
    ASSERT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
    const int x = box->Width() - box->VertScrollBar()->Size() / 2 - 1;
    // Press below the thumb region's start and drag down.
    sim::MouseDown(box, TMouseButton::mbLeft, x, 30);
    for (int y = 34; y <= 60; y += 4) sim::MouseMove(box, x, y, {TShiftStateItem::ssLeft});
    sim::MouseUp(box, TMouseButton::mbLeft, x, 60);
    Application->ProcessMessages();
    EXPECT_GT(box->VertScrollBar()->Position(), 0);
    EXPECT_GE(steps, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(hsteps, 0);
}

// The frame keeps all four sides while the box scrolls: the bars sit
// inside it, and the client area ends before it.
TEST(ExScrollBox, FrameStaysWhenTheBarsShow)
{
    Host h;
    h.form.SetColor(0x00C0FF);
    auto* box = new TExScrollBox(&h.form);
    box->SetParent(&h.form);
    box->SetBounds(20, 20, 150, 120);
    box->SetBorderColor(clNavy);
    // A painted picture larger than the box, as the main window's map is.
    auto* map = new TPaintBox(&h.form);
    map->SetParent(box);
    map->SetBounds(0, 0, 600, 900);
    map->OnPaint = [map](rtl::TObject*) {
        map->Canvas()->Brush()->SetColor(clYellow);
        map->Canvas()->FillRect(Rect(0, 0, 600, 900));
    };
    h.Show();
    ASSERT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
    ASSERT_TRUE(box->HorzScrollBar()->IsScrollBarVisible());
    const int bar = box->VertScrollBar()->Size();
    EXPECT_EQ(box->ClientWidth(), 150 - 1 - bar);
    EXPECT_EQ(box->ClientHeight(), 120 - 1 - box->HorzScrollBar()->Size());
    box->VertScrollBar()->SetPosition(100);
    auto img = h.Image();
    for (int y : {21, 80, 138}) EXPECT_EQ(PixelAt(*img, 20 + 149, y), ColorToRGB(clNavy)) << "right side, y " << y;
    for (int x : {21, 80, 168}) EXPECT_EQ(PixelAt(*img, x, 20 + 119), ColorToRGB(clNavy)) << "bottom side, x " << x;
    // The bar sits just inside the frame.
    EXPECT_NE(PixelAt(*img, 20 + 148 - bar / 2, 80), ColorToRGB(clNavy));
    // With Ctl3D the box has no frame and the bars reach its edges again.
    box->SetCtl3D(true);
    EXPECT_EQ(box->ClientWidth(), 150 - bar);
}

// A child window (not a painted control) lies above the box's own painting:
// its frame must still show on all four sides, with and without the bars,
// and the mouse must still reach the child at the band's inner edge.
TEST(ExScrollBox, FrameStaysAboveAChildWindow)
{
    Host h;
    h.form.SetColor(0x00C0FF);
    auto* box = new TExScrollBox(&h.form);
    box->SetParent(&h.form);
    box->SetBounds(20, 20, 150, 120);
    box->SetBorderColor(clNavy);
    auto* child = new TPanel(&h.form);
    child->SetParent(box);
    child->SetBevelOuter(TBevelCut::bvNone);
    child->SetColor(clYellow);
    int clicks = 0;
    child->OnClick = [&](rtl::TObject*) { ++clicks; };
    h.Show();
    for (const bool bars : {false, true}) {
        if (bars) child->SetBounds(0, 0, 600, 900);
        else child->SetAlign(TAlign::alClient);
        box->VertScrollBar()->SetPosition(bars ? 100 : 0);
        ASSERT_EQ(box->VertScrollBar()->IsScrollBarVisible(), bars);
        auto img = h.Image();
        for (int y : {21, 80, 138}) {
            EXPECT_EQ(PixelAt(*img, 20, y), ColorToRGB(clNavy)) << "left, y " << y << " bars " << bars;
            EXPECT_EQ(PixelAt(*img, 20 + 149, y), ColorToRGB(clNavy)) << "right, y " << y << " bars " << bars;
        }
        for (int x : {21, 80, 168}) {
            EXPECT_EQ(PixelAt(*img, x, 20), ColorToRGB(clNavy)) << "top, x " << x << " bars " << bars;
            EXPECT_EQ(PixelAt(*img, x, 20 + 119), ColorToRGB(clNavy)) << "bottom, x " << x << " bars " << bars;
        }
        EXPECT_EQ(PixelAt(*img, 20 + 40, 20 + 40), ColorToRGB(clYellow)) << "bars " << bars;
        if (!bars) {
            child->SetAlign(TAlign::alNone);
            sim::Click(box, 1, 1);
            EXPECT_EQ(clicks, 1);
        }
    }
}
