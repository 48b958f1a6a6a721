// The progress bar: synchronous repaints while a position is set, the
// clamping of positions, and the gauge drawing checked at pixels.

#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "controls/ExProgressBar.h"
#include "platform/gui/ExtCtrls.h"

using namespace controls;
using namespace gui;
using controls_test::Host;
using controls_test::PixelAt;

namespace {

// Subclass that counts how often the bar paints, so the tests can tell synchronous repaints from
// changes that draw nothing.
class CountingBar : public TExProgressBar {
public:
    using TExProgressBar::TExProgressBar;
    int paints = 0;

protected:
    // Counts first and then draws as the base class does, so the pixels stay those of a plain bar.
    void Paint() override
    {
        ++paints;
        TExProgressBar::Paint();
    }
};

// Plain colours, no text, no rounding: what a probe pixel shows is the level.
TGaugeSettings PlainSettings()
{
    // Without a gradient each level fills in one flat colour, and without position text or rounded
    // corners nothing else covers the probe pixels.
    TGaugeSettings s;
    s.Level0Color = 0x0000C0;
    s.Level1Color = 0x00C000;
    s.Level2Color = 0xC00000;
    s.Level3Color = 0xC0C000;
    s.ShowGradient = false;
    s.ShowPosition = false;
    s.Rounded = false;
    s.CompletionSmooth = true;
    s.BackgroundColor = clWhite;
    s.BorderColor = clBlack;
    return s;
}

// Draws the gauge over the whole bitmap, then reads back the single pixel that the caller is
// checking.
TColor Draw(TBitmap& b, const TGaugeSettings& s, int x, int y)
{
    DrawGauge(b.Canvas(), TRect{0, 0, b.Width(), b.Height()}, s);
    return PixelAt(b, x, y);
}

} // namespace

TEST(ExProgressBar, PositionRepaintsOncePerPercentBlock)
{
    Host h;
    auto* bar = new CountingBar(&h.form);
    bar->SetParent(&h.form);
    h.Show();
    bar->SetMax(1000);
    // Showing the form and changing Max may paint already, so the count starts from zero just
    // before the loop.
    bar->paints = 0;
    // 1001 positions over 0..1000 should give 101 paints, one for each whole percent from 0 to
    // 100, rather than one per call.
    for (int v = 0; v <= 1000; ++v) bar->SetPosition(v);
    EXPECT_EQ(bar->paints, 101);
    EXPECT_EQ(bar->Position(), 1000);

    // Small ranges repaint at every change.
    bar->SetMax(50);
    bar->paints = 0;
    // With Max 50 every step is at least one percent, so each of the 51 positions paints.
    for (int v = 0; v <= 50; ++v) bar->SetPosition(v);
    EXPECT_EQ(bar->paints, 51);

    // Out of range: clamped, no paint.
    bar->SetMax(100);
    bar->paints = 0;
    // Positions outside Min..Max are clamped to the nearest limit, and the test expects neither
    // call to paint.
    bar->SetPosition(150);
    EXPECT_EQ(bar->Position(), 100);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->paints, 0);
}

TEST(ExProgressBar, PercentageIsMeasuredFromMin)
{
    Host h;
    auto* bar = new TExProgressBar(&h.form);
    bar->SetParent(&h.form);
    bar->SetBounds(10, 10, 128, 18);
    bar->SetRounded(false);
    bar->SetShowPosition(false);
    bar->SetShowGradient(false);
    bar->SetCompletionSmooth(true);
    bar->SetLevel0Color(0x0000C0);
    bar->SetMin(50);
    bar->SetMax(150);
    bar->SetPosition(100);
    h.Show();
    // The bar sits at (10, 10) and is 18 high, so row 19 of the form image is the bar's middle
    // row.
    auto img = h.Image();
    // W = 126, 50 %: filled from x 2 to 2 + 61 (n = 63, right edge L + n).
    EXPECT_EQ(PixelAt(*img, 10 + 62, 19), 0x0000C0u);
    EXPECT_EQ(PixelAt(*img, 10 + 64, 19), 0xFFFFFFu);
    // With Min raised to 100, position 100 equals Min and is 0 %, so even the pixel next to the
    // border shows the white background.
    bar->SetMin(100);   // Position 100 of 100..150: 0 %
    img = h.Image();
    EXPECT_EQ(PixelAt(*img, 10 + 4, 19), 0xFFFFFFu);
}

TEST(ExProgressBar, PositionAboveALoweredMaxStaysInsideTheBorder)
{
    Host h;
    auto* bar = new TExProgressBar(&h.form);
    bar->SetParent(&h.form);
    bar->SetBounds(10, 10, 128, 18);
    bar->SetRounded(false);
    bar->SetShowPosition(false);
    bar->SetShowGradient(false);
    bar->SetCompletionSmooth(true);
    // Position 100 against Max 50 is above 100 %, so the fill takes the level 3 colour, here set
    // to the probe blue.
    bar->SetLevel3Color(0x0000C0);
    bar->SetMax(100);
    bar->SetPosition(100);
    // Lowering Max does not clamp the stored position, so the bar has to limit the fill to its own
    // width when it draws.
    bar->SetMax(50);
    EXPECT_EQ(bar->Position(), 100);
    h.Show();
    auto img = h.Image();
    EXPECT_EQ(PixelAt(*img, 10 + 100, 19), 0x0000C0u);
    // The 128-wide bar ends at x 127, where the grey border is drawn over any overflowing fill.
    EXPECT_EQ(PixelAt(*img, 10 + 127, 19), 0x808080u);   // the border
    EXPECT_EQ(PixelAt(*img, 10 + 130, 19), 0xFFFFFFu);   // the form beyond it
}

TEST(DrawGauge, LevelColoursFollowThePercentage)
{
    struct Case {
        int percent;
        TColor colour;
    };
    // With the default thresholds of 70 and 90, values below 70 use level 0, values from 70 to 89
    // level 1, values from 90 to 99 level 2, and 100 level 3.
    const Case cases[] = {{69, 0x0000C0}, {70, 0x00C000}, {90, 0xC00000}, {99, 0xC00000}, {100, 0xC0C000}};
    for (const Case& c : cases) {
        TBitmap b(128, 18);
        TGaugeSettings s = PlainSettings();
        s.Position = c.percent;
        // x 4 lies inside the filled part at every percentage tested, so the pixel shows the level
        // colour.
        EXPECT_EQ(Draw(b, s, 4, 9), c.colour) << c.percent;
    }
}

// Level zones: each threshold band of an empty bar in its own background;
// clNone leaves a zone in the bar's background.
TEST(DrawGauge, LevelBackgroundZones)
{
    TBitmap b(128, 18);
    TGaugeSettings s = PlainSettings();
    s.Position = 0;
    s.Level0BkColor = 0x000040;
    s.Level1BkColor = clNone;
    s.Level2BkColor = 0x400000;
    DrawGauge(b.Canvas(), TRect{0, 0, 128, 18}, s);
    // W = 126 with 70 / 90: zone 0 to x 88, zone 1 for 25, zone 2 for 13.
    EXPECT_EQ(PixelAt(b, 40, 9), 0x000040u);
    // Zone 1 is clNone, so this pixel at x 100 shows the white BackgroundColor.
    EXPECT_EQ(PixelAt(b, 100, 9), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(b, 120, 9), 0x400000u);
    // A bar drawn over the zones covers them.
    s.Position = 50;
    // At 50 % the fill reaches x 65, so it covers x 40 while x 80 still lies in zone 0's
    // background.
    DrawGauge(b.Canvas(), TRect{0, 0, 128, 18}, s);
    EXPECT_EQ(PixelAt(b, 40, 9), 0x0000C0u);
    EXPECT_EQ(PixelAt(b, 80, 9), 0x000040u);
}

TEST(DrawGauge, StackedLevelsAreConsecutiveSegments)
{
    TBitmap b(128, 18);
    TGaugeSettings s = PlainSettings();
    s.Stacked = true;
    s.Level1Perc = 50;
    s.Level2Perc = 80;
    // The segments run 0–50, 50–80 and 80–90 %, each in its own level colour, with the rest of the
    // bar left empty.
    s.Position = 90;
    DrawGauge(b.Canvas(), TRect{0, 0, 128, 18}, s);
    // W = 126: segment 0 to x 63, segment 1 from 63 for 38, segment 2 for 13.
    EXPECT_EQ(PixelAt(b, 30, 9), 0x0000C0u);
    EXPECT_EQ(PixelAt(b, 80, 9), 0x00C000u);
    EXPECT_EQ(PixelAt(b, 106, 9), 0xC00000u);
    EXPECT_EQ(PixelAt(b, 116, 9), 0xFFFFFFu);
}

TEST(DrawGauge, BlocksAtFullScale)
{
    TBitmap b(128, 18);
    TGaugeSettings s = PlainSettings();
    s.CompletionSmooth = false;
    s.Position = 100;
    DrawGauge(b.Canvas(), TRect{0, 0, 128, 18}, s);
    // Counts runs of fill colour along row 9, adding one each time the scan passes from background
    // into fill.
    int blocks = 0;
    bool in = false;
    for (int x = 0; x < 128; ++x) {
        const bool fill = PixelAt(b, x, 9) == 0xC0C000u;
        if (fill && !in) ++blocks;
        in = fill;
    }
    // At 100 % the non-smooth bar draws 14 separate blocks. The first starts right inside the
    // border at x 2, and x 9 falls in the gap after it.
    EXPECT_EQ(blocks, 14);
    EXPECT_EQ(PixelAt(b, 2, 9), 0xC0C000u);
    EXPECT_EQ(PixelAt(b, 9, 9), 0xFFFFFFu);
}

TEST(DrawGauge, GradientBandsMakeATube)
{
    TGaugeSettings s = PlainSettings();
    s.ShowGradient = true;
    s.Level0Color = 0x000000;
    s.Level0ColorTo = 0xF0F0F0;
    s.Position = 50;
    // Steps 0: one band per half, the pale colour above, the strong one below.
    s.Steps = 0;
    TBitmap b(128, 20);
    DrawGauge(b.Canvas(), TRect{0, 0, 128, 20}, s);
    // In the 20-high bitmap the inside runs from row 2 to row 17, so rows 2–9 form the upper half
    // and rows 10–17 the lower half.
    for (int y = 2; y < 10; ++y) EXPECT_EQ(PixelAt(b, 20, y), 0xF0F0F0u) << y;
    for (int y = 10; y < 18; ++y) EXPECT_EQ(PixelAt(b, 20, y), 0x000000u) << y;
    // Eight bands: the upper half runs from pale to strong.
    s.Steps = 8;
    s.Level0ColorTo = 0x808080;
    DrawGauge(b.Canvas(), TRect{0, 0, 128, 20}, s);
    EXPECT_EQ(PixelAt(b, 20, 2), 0x808080u);
    EXPECT_EQ(PixelAt(b, 20, 9), 0x101010u);   // band 7 of 8: 128 - Round(7 * 128 / 8)
}

TEST(DrawGauge, TextOfFormatValueOrPercentage)
{
    TGaugeSettings s;
    s.Value = 30;
    s.Max = 120;
    s.Format = "%d of %d";
    // The Format gets Value and Max. The second argument to GaugeText is the percentage and is
    // used only when ShowPercentage is on and no Format is given.
    EXPECT_EQ(GaugeText(s, 25), "30 of 120");
    s.Format.clear();
    s.ShowPercentage = false;
    EXPECT_EQ(GaugeText(s, 25), "30");
    s.ShowPercentage = true;
    EXPECT_EQ(GaugeText(s, 25), "25%");
    s.Format = "%s";
    // A format of "%s" is expected to yield empty text.
    EXPECT_EQ(GaugeText(s, 25), "");
}

TEST(DrawGauge, VerticalTextReadsUpward)
{
    // Draws only the text, with no border and an empty bar, and returns the bounding box of every
    // pixel that isn't white.
    auto inkBox = [](bool vertical) {
        TGaugeSettings s = PlainSettings();
        s.ShowPosition = true;
        s.Position = 0;
        s.Value = 88;
        s.ShowPercentage = false;
        s.ShowBorder = false;
        s.Orientation = vertical ? TGaugeOrientation::goVertical : TGaugeOrientation::goHorizontal;
        TFont font;
        font.SetName("Verdana");
        font.SetSize(10);
        font.SetColor(clBlack);
        s.Font = &font;
        TBitmap b(80, 80);
        DrawGauge(b.Canvas(), TRect{0, 0, 80, 80}, s);
        // The box starts inverted, so the first ink pixel sets all four sides.
        TRect box{80, 80, 0, 0};
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                if (PixelAt(b, x, y) != 0xFFFFFFu) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    box.Right = std::max(box.Right, x + 1);
                    box.Bottom = std::max(box.Bottom, y + 1);
                }
        return box;
    };
    const TRect h = inkBox(false), v = inkBox(true);
    EXPECT_GT(h.Width(), h.Height());
    EXPECT_GT(v.Height(), v.Width());
    // Both centred in the bar.
    EXPECT_NEAR((v.Top + v.Bottom) / 2, 40, 3);
    EXPECT_NEAR((v.Left + v.Right) / 2, 40, 3);
}

TEST(ExProgressBar, InfiniteBlockBouncesOnTheTimer)
{
    // The manual clock is switched on before the host exists and off only after the inner scope
    // has destroyed the host and bar, so the bar's timer never runs on the real clock.
    TTimer::UseManualClock(true);
    {
        Host h;
        auto* bar = new CountingBar(&h.form);
        bar->SetParent(&h.form);
        bar->SetInfinite(true);
        bar->SetAnimated(true);
        EXPECT_EQ(bar->InfinitePos(), 0);
        TTimer::AdvanceClock(50);   // turns at 0
        EXPECT_EQ(bar->InfinitePos(), 0);
        TTimer::AdvanceClock(50);
        // Each 50 ms tick moves the block 4 percent. After 24 more ticks it reaches 4 + 96 = 100,
        // and the next tick turns it back to 96.
        EXPECT_EQ(bar->InfinitePos(), 4);
        TTimer::AdvanceClock(50 * 24);
        EXPECT_EQ(bar->InfinitePos(), 100);
        TTimer::AdvanceClock(50);
        EXPECT_EQ(bar->InfinitePos(), 96);
        bar->SetInfinite(true);   // already on: the block stays
        EXPECT_EQ(bar->InfinitePos(), 96);
        bar->SetInfinite(false);
        bar->SetInfinite(true);   // switched on anew: from the start
        EXPECT_EQ(bar->InfinitePos(), 0);
        // Turning animation off stops the ticks, so 500 ms later neither the position nor the
        // paint count has changed.
        bar->SetAnimated(false);
        const int paints = bar->paints;
        TTimer::AdvanceClock(500);
        EXPECT_EQ(bar->InfinitePos(), 0);
        EXPECT_EQ(bar->paints, paints);
    }
    TTimer::UseManualClock(false);
}
