// Where DrawText puts the text block: every rotation class (0, 1..89, 90,
// 91..179, 180, 181..269, 270, 271..359) under each vertical and horizontal
// alignment, the line steps with line spacing, the paragraph indent of
// wrapped text and justification.  Each case lays out, draws into a 96-dpi
// bitmap and looks where the dark pixels fall.
//
// Figures: Courier New 10 pt is 83 layout pixels high (13.28 report units,
// drawn 13 pixels high at scale 1); "MMMM" is 199 layout pixels wide,
// 31.84 units, so a line of it is v = 32 pixels wide on the bitmap.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/gui/Graphics.h"
#include "platform/gui/TextExtents.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"

namespace text_placement_test {

using namespace qlr;

namespace {

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
    Box Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Box Joined(const Box& b) const
    {
        return {std::min(left, b.left), std::min(top, b.top), std::max(right, b.right), std::max(bottom, b.bottom)};
    }
    bool operator==(const Box& b) const
    {
        return left == b.left && top == b.top && right == b.right && bottom == b.bottom;
    }
};

std::ostream& operator<<(std::ostream& o, const Box& b)
{
    return o << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

const gui::TRect kRect(40, 40, 200, 160);  // 160 wide, 120 high

void Clear(gui::TBitmap& bmp)
{
    gui::TCanvas* c = bmp.Canvas();
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->Brush()->SetColor(gui::clWhite);
    c->FillRect(gui::TRect(0, 0, bmp.Width(), bmp.Height()));
}

Box Ink(gui::TBitmap& bmp, int fromY = 0, int toY = 1 << 20)
{
    Box b;
    for (int y = std::max(0, fromY); y < std::min(toY, bmp.Height()); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            if ((bmp.Canvas()->Pixels(x, y) & 0xFF) < 128) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// "MMMM" written by the canvas's own text output at (x, y), 32 pixels wide,
// in the 13-pixel font turned by the rotation.
Box Written(int rot, int x, int y)
{
    gui::TBitmap bmp(260, 220);
    Clear(bmp);
    gui::TFont* f = bmp.Canvas()->Font();
    f->SetName("Courier New");
    f->SetHeight(-13);
    f->SetColor(gui::clBlack);
    f->SetOrientation(rot * 10);
    bmp.Canvas()->SetBkMode(gui::TRANSPARENT);
    gui::ExtTextOutSpanning(*bmp.Canvas(), x, y, 0, nullptr, u"MMMM", 32);
    return Ink(bmp);
}

struct Placement {
    int rotation = 0;
    long double lineSpacing = 0, gap = 0;
    bool wysiwyg = true, rtl = false;
    gui::TRect rect = kRect;

    // Dark pixels of the text drawn in rows [fromY, toY) (all rows by default).
    Box Draw(const std::vector<std::string>& text, TqlrHAlign h, TqlrVAlign v, int fromY = 0, int toY = 1 << 20)
    {
        gui::TBitmap bmp(260, 220);
        Clear(bmp);
        gui::TCanvas* c = bmp.Canvas();
        TqlrDrawText dt;
        gui::TFont font;
        font.SetName("Courier New");
        font.SetSize(10);
        font.SetColor(gui::clBlack);
        TqlrDrawText::Lock();
        dt.SetFont(&font);
        dt.SetOptions(true, true, rtl, false, false, wysiwyg, rotation);
        dt.SetGaps(gap, 0, lineSpacing);
        dt.SetDimensions(1, 1, 1, rect, rect);
        std::vector<std::u16string> lines;
        for (const auto& s : text) lines.push_back(rtl::UTF8ToUTF16(s));
        dt.SetText(lines);
        dt.DrawText(c, h, v);
        TqlrDrawText::Unlock();
        return Ink(bmp, fromY, toY);
    }
};

long double Rad(int deg) { return deg * M_PI / 180.0L; }
int Round(long double v) { return static_cast<int>(std::nearbyint(v)); }

// The start point's offset from vaTop under vaBottom (half = false) or
// vaCenter (half = true) for a block of height H, read off the placement
// table for the rectangle kRect.
void AlignShift(int rot, int H, bool half, int& dx, int& dy)
{
    const long double c = std::cos(Rad(rot)), s = std::sin(Rad(rot));
    const long double ac = std::fabs(c), as = std::fabs(s);
    const int W = kRect.Right - kRect.Left, Hr = kRect.Bottom - kRect.Top;
    const int wr = Round((W - H * as) / ac);
    int m = 0;
    long double dc = c, ds = s;
    if (rot == 0 || rot == 180) m = Hr;
    else if (rot == 90 || rot == 270) m = W;
    else if (rot < 90) m = kRect.Bottom - (kRect.Top + Round(wr * as)) - Round(H * ac) + H, dc = 1, ds = 0;
    else if (rot < 180) m = Hr - Round(H * ac + wr * as) + H, dc = -1, ds = 0;
    else if (rot < 270) m = (kRect.Bottom - Round(wr * as)) - kRect.Top - Round(H * ac) + H, dc = -1, ds = 0;
    else m = Hr - Round(wr * as + H * ac) + H, dc = 1, ds = 0;
    const long double f = half ? 0.5L : 1.0L;
    dx = Round((m - H) * ds * f);
    dy = Round((m - H) * dc * f);
}

} // namespace

TEST(ReportTextPlacement, EachRotationUnderEachAlignment)
{
    const int rotations[] = {0, 30, 90, 150, 180, 210, 270, 330};
    const TqlrHAlign hs[] = {TqlrHAlign::haLeft, TqlrHAlign::haCenter, TqlrHAlign::haRight};
    const TqlrVAlign vs[] = {TqlrVAlign::vaTop, TqlrVAlign::vaCenter, TqlrVAlign::vaBottom};
    const int H = 13, v = 32;
    for (int rot : rotations) {
        Placement p;
        p.rotation = rot;
        const long double c = std::cos(Rad(rot)), s = std::sin(Rad(rot));
        const long double ac = std::fabs(c), as = std::fabs(s);
        const int W = kRect.Right - kRect.Left;
        const int wd = (rot % 90 == 0) ? ((rot / 90) % 2 ? kRect.Bottom - kRect.Top : W) : Round((W - H * as) / ac);
        const Box ref = p.Draw({"MMMM"}, TqlrHAlign::haLeft, TqlrVAlign::vaTop);
        ASSERT_FALSE(ref.Empty()) << rot;
        // The start point under haLeft and vaTop, by the table's row.
        const int L = kRect.Left, T = kRect.Top, R = kRect.Right, B = kRect.Bottom;
        int x0 = L, y0 = T;
        if (rot == 0) x0 = L, y0 = T;
        else if (rot < 90) x0 = L, y0 = T + Round(wd * as);
        else if (rot == 90) x0 = L, y0 = B;
        else if (rot < 180) x0 = L + Round(wd * ac), y0 = B;
        else if (rot == 180) x0 = R, y0 = B;
        else if (rot < 270) x0 = R, y0 = B - Round(wd * as);
        else if (rot == 270) x0 = R, y0 = T;
        else x0 = L + Round(H * as), y0 = T;
        EXPECT_EQ(ref, Written(rot, x0, y0)) << "rotation " << rot;
        Box all = ref;
        for (TqlrVAlign va : vs)
            for (TqlrHAlign ha : hs) {
                // Vertical alignment moves the start point along the table's
                // direction; horizontal alignment along the line.
                int dx = 0, dy = 0;
                if (va != TqlrVAlign::vaTop) AlignShift(rot, H, va == TqlrVAlign::vaCenter, dx, dy);
                if (ha == TqlrHAlign::haRight) {
                    dx += Round((wd - v + 1) * c) - 1;
                    dy -= Round((wd - v + 1) * s);
                } else if (ha == TqlrHAlign::haCenter) {
                    dx += Round((wd - v) / 2.0L * c);
                    dy -= Round((wd - v) / 2.0L * s);
                }
                const Box got = p.Draw({"MMMM"}, ha, va);
                EXPECT_EQ(got, ref.Moved(dx, dy))
                    << "rotation " << rot << " h " << static_cast<int>(ha) << " v " << static_cast<int>(va);
                all = all.Joined(got);
            }
        // Over the alignments the block reaches every edge of the
        // rectangle and never leaves it (glyph bearings leave up to 4 pixels).
        EXPECT_GE(all.left, kRect.Left - 1) << rot;
        EXPECT_LE(all.left, kRect.Left + 4) << rot;
        EXPECT_GE(all.top, kRect.Top - 1) << rot;
        EXPECT_LE(all.top, kRect.Top + 4) << rot;
        EXPECT_LE(all.right, kRect.Right) << rot;
        EXPECT_GE(all.right, kRect.Right - 5) << rot;
        EXPECT_LE(all.bottom, kRect.Bottom) << rot;
        EXPECT_GE(all.bottom, kRect.Bottom - 5) << rot;
    }
}

TEST(ReportTextPlacement, LineStepsFollowTheRotationAndTheLineSpacing)
{
    // Each line sits its index times the pitch (13.28 pixels at 600 dpi
    // plus the spacing) from the first, rounded once: the second line 13
    // pixels on, the third 27, however many lines follow.
    struct Case {
        long double spacing;
        int step, twoSteps;
    } cases[] = {{0, 13, 27}, {5, 18, 37}, {-3, 10, 21}};
    for (int rot : {0, 90, 180, 270}) {
        for (const Case& k : cases) {
            Placement p;
            p.rotation = rot;
            p.lineSpacing = k.spacing;
            const Box one = p.Draw({"MMMM"}, TqlrHAlign::haLeft, TqlrVAlign::vaTop);
            const Box two = p.Draw({"MMMM", "MMMM"}, TqlrHAlign::haLeft, TqlrVAlign::vaTop);
            const Box three = p.Draw({"MMMM", "MMMM", "MMMM"}, TqlrHAlign::haLeft, TqlrVAlign::vaTop);
            const long double c = std::cos(Rad(rot)), s = std::sin(Rad(rot));
            const Box& top = one;
            auto stepped = [&](int step) { return top.Moved(Round(step * s), Round(step * c)); };
            EXPECT_EQ(two, top.Joined(stepped(k.step)))
                << "rotation " << rot << " spacing " << static_cast<double>(k.spacing);
            EXPECT_EQ(three, two.Joined(stepped(k.twoSteps)))
                << "rotation " << rot << " spacing " << static_cast<double>(k.spacing);
        }
    }
    // Under vaBottom the block's height counts the spacing after every line,
    // the last one included: the last line sits that much above (or, when
    // negative, below) where a single line without spacing sits.
    Placement p;
    const Box one = p.Draw({"MMMM"}, TqlrHAlign::haLeft, TqlrVAlign::vaBottom);
    for (long double spacing : {0.0L, 5.0L, -3.0L}) {
        p.lineSpacing = spacing;
        const Box three = p.Draw({"MMMM", "MMMM", "MMMM"}, TqlrHAlign::haLeft, TqlrVAlign::vaBottom);
        EXPECT_EQ(three.bottom, one.bottom - static_cast<int>(spacing)) << static_cast<double>(spacing);
    }
}

TEST(ReportTextPlacement, WrappedParagraphIndentAndJustification)
{
    // "MM MM MM MM MM MM MM" wraps in 100 units after the fourth word; the
    // first line is justified under haBlock, the last one is not.
    const std::vector<std::string> para = {"MM MM MM MM MM MM MM"};
    const int L = kRect.Left, R = kRect.Left + 100;
    struct Case {
        const char* name;
        TqlrHAlign align;
        long double gap;
        bool wysiwyg, rtl;
        int firstLeft, firstRight, lastLeft, lastRight;  // -1: not checked
    } cases[] = {
        {"left", TqlrHAlign::haLeft, 0, true, false, L, -1, L, -1},
        {"left with indent", TqlrHAlign::haLeft, 10, true, false, L + 10, -1, L, -1},
        {"centre ignores the indent", TqlrHAlign::haCenter, 10, true, false, -1, -1, -1, -1},
        {"right", TqlrHAlign::haRight, 10, true, false, -1, R, -1, R},
        {"block", TqlrHAlign::haBlock, 0, true, false, L, R, L, -1},
        {"block with indent", TqlrHAlign::haBlock, 10, true, false, L + 10, R, L, -1},
        {"block without WYSIWYG", TqlrHAlign::haBlock, 0, false, false, L, -1, L, -1},
        // Right-to-left reading keeps the text inside the rectangle.
        {"left, right-to-left", TqlrHAlign::haLeft, 0, true, true, L, -1, L, -1},
        {"right, right-to-left", TqlrHAlign::haRight, 0, true, true, -1, R, -1, R},
        {"block, right-to-left", TqlrHAlign::haBlock, 0, true, true, L, R, -1, R},
    };
    for (const Case& k : cases) {
        Placement p;
        p.gap = k.gap;
        p.wysiwyg = k.wysiwyg;
        p.rtl = k.rtl;
        p.rect = gui::TRect(L, kRect.Top, R, kRect.Bottom);
        const Box first = p.Draw(para, k.align, TqlrVAlign::vaTop, kRect.Top, kRect.Top + 13);
        const Box last = p.Draw(para, k.align, TqlrVAlign::vaTop, kRect.Top + 14, kRect.Top + 27);
        ASSERT_FALSE(first.Empty()) << k.name;
        ASSERT_FALSE(last.Empty()) << k.name;
        if (k.firstLeft >= 0) {
            EXPECT_NEAR(first.left, k.firstLeft, 2) << k.name;
        }
        if (k.firstRight >= 0) {
            EXPECT_NEAR(first.right, k.firstRight, 2) << k.name;
        } else if (k.firstLeft >= 0) {
            EXPECT_LT(first.right, R - 2) << k.name;  // not stretched to the edge
        }
        if (k.lastLeft >= 0) {
            EXPECT_NEAR(last.left, k.lastLeft, 2) << k.name;
            EXPECT_LT(last.right, R - 20) << k.name;  // the last line is not stretched
        }
        if (k.lastRight >= 0) {
            EXPECT_NEAR(last.right, k.lastRight, 2) << k.name;
            EXPECT_GT(last.left, L + 20) << k.name;
        }
        if (k.align == TqlrHAlign::haCenter) {
            // Both lines centred: equal room either side, no indent.
            EXPECT_NEAR(first.left - L, R - first.right, 3) << k.name;
            EXPECT_NEAR(last.left - L, R - last.right, 3) << k.name;
        }
    }
    // A justified line without blanks stays left.
    Placement p;
    p.rect = gui::TRect(L, kRect.Top, R, kRect.Bottom);
    const Box word = p.Draw({"MMMMMMMMMMMMMMMMMMMM"}, TqlrHAlign::haBlock, TqlrVAlign::vaTop, kRect.Top, kRect.Top + 13);
    const Box leftWord = p.Draw({"MMMMMMMMMMMMMMMMMMMM"}, TqlrHAlign::haLeft, TqlrVAlign::vaTop, kRect.Top, kRect.Top + 13);
    EXPECT_EQ(word, leftWord);
}

} // namespace text_placement_test
