// Layout, hit testing and drawing of the markup engine with a fixed-metrics
// font (12 pixels per character, 23 pixels per line).

#include <gtest/gtest.h>

#include "MarkupFixture.h"
#include "htmltext/GrdHTMLE.h"
#include "htmltext/PictureContainer.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/PngImage.h"
#include "platform/gui/ShellIcons.h"
#include "platform/gui/Themes.h"

#include <memory>

namespace markup_layout_test {

using namespace htmltext;
using namespace markuptest;
using gui::Rect;

namespace {

struct LayoutCase {
    const char* name;
    TMarkupDialect dialect;
    const char* markup;
    int width;          // of the rectangle given to the engine
    bool wordWrap;
    int xSize, ySize;
    const char* plain;
};

const TMarkupDialect P = TMarkupDialect::mdPanel;
const TMarkupDialect G = TMarkupDialect::mdGrid;
constexpr int W = kCharW;
constexpr int H = kLineH;

// Expected sizes are worked out from the font's fixed metrics: the line
// rectangle is the given one less its first pixel column.
const LayoutCase kCases[] = {
    {"grid width is the line itself", G, "abc", 300, true, 3 * W, H, "abc"},
    {"panel width is two pixels wider", P, "abc", 300, true, 3 * W + 2, H, "abc"},
    {"trailing blank not counted", G, "abc ", 300, true, 3 * W, H, "abc "},
    {"empty markup has the height of a line", G, "", 300, true, 0, H, ""},
    // line 100 wide: "aaa " + "bbb " = 96 < 100 fits, "ccc" does not.
    {"wrap between words", G, "aaa bbb ccc", 101, true, 7 * W, 2 * H, "aaa bbb ccc"},
    {"over-long word overhangs on its own line", G, "abcdefghij xy", 61, true, 10 * W, 2 * H, "abcdefghij xy"},
    {"word split by a tag stays together in the grid", G, "aaa bb<b>bb</b>", 81, true, 8 * W, H, "aaa bbbb"},
    {"word split by a tag may break in the panel", P, "aaa bb<b>bb</b>", 81, true, 6 * W + 2, 2 * H, "aaa bbbb"},
    {"two list items on one line give two lines", G, "<li>a<li>b", 300, true, W, 2 * H, "ab"},
    {"hidden text takes no width but counts as text", G, "a<z>bbb</z>c", 300, true, 2 * W, H, "abbbc"},
    {"BR and carriage return break the line", G, "a<br>bb\rc", 300, true, 2 * W, 3 * H, "a\rbb\rc"},
    {"line feed alone does not break", G, "a\nb", 300, true, 2 * W, H, "ab"},
    {"HR ends the line", G, "ab<hr>c", 300, true, 2 * W, 2 * H, "abc"},
    {"closing P ends the line, opening P does not", G, "a<p>b</p>c", 300, true, 2 * W, 2 * H, "abc"},
    {"IND moves to its position", G, "a<ind x=\"100\">b", 300, true, 100 + W, H, "ab"},
    {"IND not a whole number is ignored", G, "a<ind x=\"100px\">b", 300, true, 2 * W, H, "ab"},
    {"OFS offsets the panel line", P, "<ofs x=\"50\">a", 300, true, 50 + W + 2, H, "a"},
    {"OFS is ignored in the grid", G, "<ofs x=\"50\">a", 300, true, W, H, "a"},
    {"UL ends the line and indents items", G, "<ul><li>a</ul>", 300, true, 2 * W, 2 * H, "a"},
    {"subscript adds a quarter line below", G, "a<sub>b</sub>", 300, true, 2 * W, H + H / 4, "ab"},
    {"superscript adds a quarter line above", G, "a<sup>b</sup>", 300, true, 2 * W, H + H / 4, "ab"},
    {"subscript does not carry across a line break", G, "<sub>a<br>b", 300, true, W, H + H / 4 + H, "a\rb"},
    {"unknown tag BOX is removed", G, "<box>a<big>b", 300, true, 2 * W, H, "ab"},
    {"entity amp shows one ampersand", G, "a&amp;b", 300, true, 3 * W, H, "a&&b"},
    {"lt and gt never start a tag", G, "&lt;b&gt;", 300, true, 3 * W, H, "<b>"},
    {"nbsp joins words", G, "aa&nbsp;bb cc", 61, true, 6 * W, 2 * H, "aa bb cc"},
    {"quot and named entities", G, "&quot;&euro;&copy;&QUOT;", 300, true, 4 * W, H, "\"€©\""},
    {"broken entity stays text", G, "x&am;", 300, true, 4 * W, H, "x&am;"},
    {"escaped bracket text shows as written", G, "<#b>x", 300, true, 3 * W, H, "#bx"},
    {"panel leaves prefixes alone around a free ampersand", P, "a & b", 300, true, 5 * W + 2, H, "a & b"},
    {"font size 5 is 16 points", G, "<font size=5>a</font>b", 300, true, -1, -1, "ab"},
    {"word wrap off keeps a line to its line-ending tag", G, "aaaa bbbb cccc<br>d", 61, false, 14 * W, 2 * H, "aaaa bbbb cccc\rd"},
    {"grid without wrap drops what follows a cut first run", G, "<ind x=\"50\">aaaa<b>bb</b><br>c", 61, false, 50 + 4 * W, H, "aaaa"},
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, Extents)
{
    // Each case is laid out twice. The first pass only measures, with HeightCheck set, and checks
    // the extents and the plain text. The second pass draws, and must give the same extents.
    const LayoutCase& tc = GetParam();
    // The canvas is fresh for every case. Its font height is read back at the end to check that
    // the engine restored it.
    Canvas cv;
    TMarkupOptions o;
    o.HeightCheck = true;
    o.WordWrap = tc.wordWrap;
    TMarkupResult r;
    // A 200-pixel height holds the tallest case (three lines, 3 * 23 = 69), so no case is cut at
    // the bottom.
    DrawMarkupText(tc.dialect, cv.C(), tc.markup, Rect(0, 0, tc.width, 200), o, r);
    // A negative xSize marks the font-size case. Its extents depend on real font metrics, so they
    // cannot be written into the table.
    if (tc.xSize >= 0) {
        EXPECT_EQ(r.XSize, tc.xSize);
        EXPECT_EQ(r.YSize, tc.ySize);
    } else {
        // Measured against the same font at the size the tag names.
        gui::TBitmap b(10, 10);
        // A scratch bitmap gives the fixed font at 16 points. The expected height is one line of
        // that size. The expected width is a large "a" plus a normal-size "b" of W pixels.
        UseFixedFont(*b.Canvas());
        b.Canvas()->Font()->SetSize(16);
        EXPECT_EQ(r.YSize, b.Canvas()->TextHeight("gh"));
        EXPECT_EQ(r.XSize, b.Canvas()->TextWidth("a") + W);
    }
    // PlainText drops tags, writes line-breaking tags as carriage returns and doubles a literal
    // ampersand, as the table rows show.
    EXPECT_EQ(r.PlainText, tc.plain);
    // Measuring only, drawing and hot-spot checking lay out alike.
    TMarkupResult d;
    // The drawing pass turns HeightCheck off, so the engine also paints. The extents must still
    // match the measuring pass exactly.
    o.HeightCheck = false;
    DrawMarkupText(tc.dialect, cv.C(), tc.markup, Rect(0, 0, tc.width, 200), o, d);
    EXPECT_EQ(d.XSize, r.XSize);
    EXPECT_EQ(d.YSize, r.YSize);
    // -20 is the font height the canvas had before the call. The engine changes the font for tags
    // and must put this value back.
    EXPECT_EQ(cv.C().Font()->Height(), -20) << "the canvas font is given back";
}

INSTANTIATE_TEST_SUITE_P(Markup, LayoutTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other character of the description becomes '_'. The cast to
                             // unsigned char keeps isalnum defined for bytes above 127.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// Without HeightCheck, layout stops at the bottom of the rectangle. With it, every line is
// measured.
TEST(MarkupLayout, RectangleStopsAfterTheLastLineThatFits)
{
    Canvas cv;
    TMarkupOptions o;
    TMarkupResult r;
    // 50 pixels hold two lines of 23: a third would end below the bottom.
    DrawMarkupText(G, cv.C(), "a<br>b<br>c<br>d", Rect(0, 0, 100, 50), o, r);
    // Two lines end at 46, which is within 50. A third line would end at 69, so it is left out.
    EXPECT_EQ(r.YSize, 2 * H);
    // Only laid-out lines reach PlainText. The break after "b" is kept, even though "c" is not.
    EXPECT_EQ(r.PlainText, "a\rb\r");
    // Too small for one line: the first line is still laid out.
    DrawMarkupText(G, cv.C(), "a<br>b", Rect(0, 0, 100, 5), o, r);
    // The rectangle is only 5 pixels high, yet one line of 23 is still laid out rather than none.
    EXPECT_EQ(r.YSize, H);
    // The height check measures everything.
    o.HeightCheck = true;
    DrawMarkupText(G, cv.C(), "a<br>b<br>c<br>d", Rect(0, 0, 100, 5), o, r);
    // With HeightCheck set, the bottom is ignored and all four lines count: 4 * 23 = 92.
    EXPECT_EQ(r.YSize, 4 * H);
}

// ------------------------------------------------------------------ anchors

struct HitCase {
    // One row of the anchor hit table. The point is given in pixels inside a 301 x 100 rectangle,
    // so the line spans x 1..301.
    const char* name;
    TMarkupDialect dialect;
    const char* markup;
    int x, y;
    // hotSpot sets HotSpotCheck. When it is false, the engine draws rather than only testing the
    // point.
    bool hotSpot;
    // hit is the expected return value of DrawMarkupText.
    bool hit;
    // anchor and mouseLink are compared only when hit is true. Rows that expect a miss may hold
    // any values there.
    const char* anchor;
    // MouseLink counts anchors from 1, so the second anchor in the markup reports 2.
    int mouseLink;
};

// "x" covers 1..13, the anchor text "link" 13..61 of the first line (0..23).
const HitCase kHits[] = {
    {"panel anchor text", P, "x<a href=\"t\">link</a>y", 20, 10, true, true, "t", 1},
    {"left edge of the anchor", P, "x<a href=\"t\">link</a>y", 13, 10, true, true, "t", 1},
    {"right edge of the anchor", P, "x<a href=\"t\">link</a>y", 61, 10, true, true, "t", 1},
    {"just right of the anchor", P, "x<a href=\"t\">link</a>y", 62, 10, true, false, "", -1},
    {"left of the anchor", P, "x<a href=\"t\">link</a>y", 5, 10, true, false, "", -1},
    {"below the line", P, "x<a href=\"t\">link</a>y", 20, 30, true, false, "", -1},
    {"drawing mode never hits text", P, "x<a href=\"t\">link</a>y", 20, 10, false, false, "t", 1},
    {"panel target is the first quoted value", P, "<a title=\"q\" href=\"t\">link</a>", 20, 10, true, true, "q", 1},
    {"grid target is HREF", G, "<a title=\"q\" href=\"t\">link</a>", 20, 10, true, true, "t", 1},
    {"grid anchor without HREF is no link", G, "<a title=\"q\">link</a>", 20, 10, true, false, "", -1},
    {"second anchor", P, "<a href=\"1\">ab</a> <a href=\"2\">cd</a>", 40, 10, true, true, "2", 2},
    {"anchor on the second line", G, "top<br>x<a href=\"u\">link</a>", 20, 30, true, true, "u", 1},
    {"right-aligned anchor", G, "<p align=\"right\"><a href=\"r\">ab</a></p>", 290, 10, true, true, "r", 1},
    {"right-aligned anchor is not at the left", G, "<p align=\"right\"><a href=\"r\">ab</a></p>", 10, 10, true, false, "", -1},
    {"centred anchor", G, "<p align=\"center\"><a href=\"c\">ab</a></p>", 150, 10, true, true, "c", 1},
};

class HitTable : public ::testing::TestWithParam<HitCase> {};

// For the right-aligned row, "ab" is 24 pixels wide and ends at the right edge 301. The point x
// 290 falls on it, and x 10 does not.
TEST_P(HitTable, Anchors)
{
    const HitCase& tc = GetParam();
    Canvas cv;
    TMarkupOptions o;
    o.PointX = tc.x;
    o.PointY = tc.y;
    o.HotSpotCheck = tc.hotSpot;
    TMarkupResult r;
    // The return value alone tells whether the point lies on an anchor.
    bool hit = DrawMarkupText(tc.dialect, cv.C(), tc.markup, Rect(0, 0, 301, 100), o, r);
    EXPECT_EQ(hit, tc.hit);
    if (tc.hit) {
        EXPECT_EQ(r.AnchorValue, tc.anchor);
        EXPECT_EQ(r.MouseLink, tc.mouseLink);
    }
}

INSTANTIATE_TEST_SUITE_P(Markup, HitTable, ::testing::ValuesIn(kHits),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(MarkupAnchors, CountTitleHoverRectangleAndFocus)
{
    Canvas cv;
    TMarkupOptions o;
    // The point (20, 10) lies on "link": "x" takes x 1..13, and "link" takes the next 4 * 12
    // pixels, 13..61.
    o.PointX = 20;
    o.PointY = 10;
    o.HotSpotCheck = true;
    TMarkupResult r;
    ASSERT_TRUE(DrawMarkupText(G, cv.C(), "x<a href=\"t\" title=\"Tip\">link</a> <a href=\"u\">b</a>",
                               Rect(0, 0, 301, 100), o, r));
    // AnchorCount counts every anchor in the markup, not only the one under the point.
    EXPECT_EQ(r.AnchorCount, 2);
    EXPECT_EQ(r.AnchorTitle, "Tip");
    // The hover rectangle covers only the hit anchor's text, x 13..61, over the full first line
    // height 0..23.
    EXPECT_EQ(r.HoverRect, Rect(13, 0, 61, 23));

    // The focused anchor's target is reported and its outline drawn.
    TMarkupOptions d;
    // FocusIndex counts from 0, unlike MouseLink: index 1 picks the second anchor, whose target is
    // "2".
    d.FocusIndex = 1;
    TMarkupResult f;
    DrawMarkupText(P, cv.C(), "<a href=\"1\">ab</a> <a href=\"2\">cd</a>", Rect(0, 0, 301, 100), d, f);
    EXPECT_EQ(f.FocusAnchorValue, "2");
    // The dotted outline: inverted pixels around the second anchor only.
    EXPECT_GT(CountInk(cv.bmp, Rect(36, 0, 62, 1)), 5);
    EXPECT_EQ(CountInk(cv.bmp, Rect(0, 0, 30, 1)), 0);
}

// With the hover style only the anchor with the hover index takes the hover
// colours; the others keep the link colour.
TEST(MarkupAnchors, HoverStyleColoursOnlyTheHoveredAnchor)
{
    Canvas cv;
    TMarkupOptions o;
    o.HoverStyle = true;
    // HoverIndex counts from 1 like MouseLink, so 2 selects the "cd" anchor.
    o.HoverIndex = 2;
    o.LinkColor = gui::clBlue;
    o.HoverColor = gui::clYellow;
    o.HoverFontColor = gui::clRed;
    TMarkupResult r;
    DrawMarkupText(P, cv.C(), "<a href=\"1\">ab</a> <a href=\"2\">cd</a> e", Rect(0, 0, 301, 100), o, r);
    // The rectangles are worked from 12-pixel characters after the panel's first column. "ab"
    // takes 1..25, a space, "cd" takes 37..61, a space, and "e" takes 73..85.
    const gui::TRect first = Rect(1, 0, 25, H), second = Rect(37, 0, 61, H), after = Rect(73, 0, 85, H);
    EXPECT_GT(CountColor(cv.bmp, first, gui::clBlue), 0);
    EXPECT_EQ(CountColor(cv.bmp, first, gui::clRed) + CountColor(cv.bmp, first, gui::clYellow), 0);
    EXPECT_GT(CountColor(cv.bmp, second, gui::clRed), 0);
    EXPECT_GT(CountColor(cv.bmp, second, gui::clYellow), 0);
    EXPECT_EQ(CountColor(cv.bmp, second, gui::clBlue), 0);
    // After the closing tag the starting colours return.
    EXPECT_GT(CountColor(cv.bmp, after, gui::clBlack), 0);
    EXPECT_EQ(CountColor(cv.bmp, after, gui::clYellow) + CountColor(cv.bmp, after, gui::clRed), 0);
}

TEST(MarkupAnchors, ImageInsideAnchorHitsInEitherMode)
{
    Canvas cv;
    // The container is built with a null owner. A 20 x 30 bitmap goes through a stream into a
    // picture named "Pic".
    TPictureContainer pc(nullptr);
    gui::TBitmap b(20, 30);
    rtl::TMemoryStream m;
    b.SaveToStream(m);
    m.SetPosition(0);
    TPictureItem* item = pc.Items()->Add();
    item->SetName("Pic");
    // The stream was rewound before this load, so it reads the bitmap from its first byte.
    item->Picture()->LoadFromStream(m);
    TMarkupOptions o;
    o.PictureContainer = &pc;
    o.PointX = 10;
    // The 30-pixel image raises the line to 30. y = 25 is still on the image at x 1..21.
    // HotSpotCheck is off here, so drawing mode also reports an image hit.
    o.PointY = 25;   // beside no text, on the image
    TMarkupResult r;
    // The markup asks for "pic" while the item is named "Pic". The expected 30-pixel height shows
    // that the picture is found anyway.
    EXPECT_TRUE(DrawMarkupText(P, cv.C(), "<a href=\"img\"><img src=\"pic\"></a>x", Rect(0, 0, 301, 100), o, r));
    EXPECT_EQ(r.AnchorValue, "img");
    EXPECT_EQ(r.YSize, 30);
    // Panel width: 20 for the image, 12 for "x", plus the panel's 2 extra pixels.
    EXPECT_EQ(r.XSize, 20 + W + 2);
    // On the tall line, above the text band but beside the text: no hit.
    o.HotSpotCheck = true;
    o.PointX = 26;
    o.PointY = 3;
    // The result is cleared so that the earlier hit's values cannot satisfy the next check.
    r = {};
    // "x" sits at x 21..33, so x 26 is beside the text. y 3 is in the image-height part of the
    // line, above the text, and gives no hit.
    EXPECT_FALSE(DrawMarkupText(P, cv.C(), "<a href=\"img\"><img src=\"pic\">x</a>", Rect(0, 0, 301, 100), o, r));
}

// ------------------------------------------------------------------ images

TEST(MarkupImages, SourcesSizesAndPlacement)
{
    Canvas cv;
    gui::TImageList il;
    il.SetWidth(16);
    // The list holds 16 x 16 images. Adding the 32 x 16 strip gives two images, indices 0 and 1.
    il.SetHeight(16);
    gui::TBitmap strip(32, 16);
    il.Add(&strip);
    TMarkupOptions o;
    o.Images = &il;
    o.HeightCheck = true;
    TMarkupResult r;
    DrawMarkupText(G, cv.C(), "<img src=\"idx:1\">a", Rect(0, 0, 301, 100), o, r);
    // Image 1 takes its 16 pixels, then "a" takes 12.
    EXPECT_EQ(r.XSize, 16 + W);
    // A number equal to the count draws nothing and takes no room.
    DrawMarkupText(G, cv.C(), "<img src=\"idx:2\">a", Rect(0, 0, 301, 100), o, r);
    // idx:2 equals the image count, so it is out of range and leaves only the width of "a".
    EXPECT_EQ(r.XSize, W);
    // Desktop file icons take their icon size, small or large.
    DrawMarkupText(G, cv.C(), "<img src=\"ssys:readme.txt\">a", Rect(0, 0, 301, 100), o, r);
    EXPECT_EQ(r.XSize, gui::ShellIconSize(false).cx + W);
    // The prefix is matched regardless of case. The large icon's height raises the line when it is
    // taller than 23.
    DrawMarkupText(G, cv.C(), "<img src=\"LSYS:1\">", Rect(0, 0, 301, 100), o, r);
    EXPECT_EQ(r.XSize, gui::ShellIconSize(true).cx);
    EXPECT_EQ(r.YSize, std::max(H, gui::ShellIconSize(true).cy));
    // WIDTH and HEIGHT both given: that size; one alone: natural size.
    DrawMarkupText(G, cv.C(), "<img src=\"idx:0\" width=\"40\" height=\"30\">", Rect(0, 0, 301, 100), o, r);
    // WIDTH 40 and HEIGHT 30 have no effect on an image-list picture. Its width stays 16.
    EXPECT_EQ(r.XSize, 16);   // an image-list picture keeps the list's size
    // An image that does not fit after text goes to the next line; one wider
    // than the line alone is placed anyway.
    DrawMarkupText(G, cv.C(), "aaaa<img src=\"idx:0\">", Rect(0, 0, 61, 100), o, r);
    EXPECT_EQ(r.YSize, 2 * H);
    // The line is only 10 pixels wide. The 16-pixel image is placed alone on one line and not
    // pushed down.
    DrawMarkupText(G, cv.C(), "<img src=\"idx:0\">", Rect(0, 0, 11, 100), o, r);
    EXPECT_EQ(r.YSize, H);
    EXPECT_EQ(r.XSize, 16);
}

// "SSYS:" and "LSYS:" draw the desktop's icon of a file, a folder or an icon
// number; a picture of the same name in the container wins.
TEST(MarkupImages, DesktopFileIcons)
{
    const gui::TSize small = gui::ShellIconSize(false), large = gui::ShellIconSize(true);
    ASSERT_GT(small.cx, 0);
    ASSERT_GT(large.cx, small.cx);
    // The temporary directory is a folder known to exist, so its icon index can be checked.
    const std::string folder = ::testing::TempDir();
    EXPECT_EQ(gui::ShellIconIndex(folder), 1) << "an existing folder has the folder icon";
    // A string of digits is read as an icon number, not as a file name.
    EXPECT_EQ(gui::ShellIconIndex("7"), 7);
    // Files of one type share an icon, whatever the extension's case.
    EXPECT_EQ(gui::ShellIconIndex("notes.txt"), gui::ShellIconIndex("other.TXT")) << "one icon per file type";
    // An index equal to ShellIconCount is out of range, so DrawShellIcon reports failure.
    EXPECT_FALSE([] { gui::TBitmap b(4, 4); return gui::DrawShellIcon(*b.Canvas(), gui::ShellIconCount(), false, Rect(0, 0, 4, 4)); }());

    // The folder's icon as the engine draws it, and as drawn directly.
    Canvas cv, expected;
    TMarkupOptions o;
    TMarkupResult r;
    // The engine's drawing of the folder icon must match a direct DrawShellIcon call into the same
    // box at the panel's first column.
    DrawMarkupText(P, cv.C(), "<img src=\"SSYS:" + folder + "\">", Rect(0, 0, 301, 100), o, r);
    const gui::TRect box = Rect(1, 0, 1 + small.cx, small.cy);
    ASSERT_TRUE(gui::DrawShellIcon(expected.C(), 1, false, box));
    EXPECT_GT(CountInk(expected.bmp, box), 0);
    // Pixel-by-pixel comparison. ASSERT stops at the first differing pixel and prints its
    // coordinates.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(cv.C().Pixels(x, y), expected.C().Pixels(x, y)) << x << "," << y;

    // Printing stretches the icon by the resolution factor.
    Canvas printed;
    o.Printing = true;
    // With a resolution factor of 2, the large icon is drawn at twice its size.
    o.ResolutionFactor = 2.0;
    DrawMarkupText(P, printed.C(), "<img src=\"lsys:1\">", Rect(0, 0, 301, 200), o, r);
    // Ink past the icon's natural width shows that it was stretched. Nothing beyond twice the
    // width, plus one column, shows that it was stretched no further.
    EXPECT_GT(CountInk(printed.bmp, Rect(1 + large.cx, 0, 1 + 2 * large.cx, 2 * large.cy)), 0);
    EXPECT_EQ(CountInk(printed.bmp, Rect(1 + 2 * large.cx + 1, 0, 300, 200)), 0);

    // A panel BODY draws a file icon once at the start of the line.
    Canvas body;
    // Default options are used here. The background icon is compared with the same small folder
    // icon drawn earlier.
    DrawMarkupText(P, body.C(), "<body background=\"ssys:1\">", Rect(0, 0, 301, 100), TMarkupOptions(), r);
    for (int y = 0; y < small.cy; ++y)
        for (int x = 1; x < 1 + small.cx; ++x) ASSERT_EQ(body.C().Pixels(x, y), expected.C().Pixels(x, y));
}

TEST(MarkupImages, AlignAndWrap)
{
    Canvas cv;
    TPictureContainer pc(nullptr);
    // A 10 x 50 picture is taller than a line, so it shows how images change line height.
    gui::TBitmap b(10, 50);
    rtl::TMemoryStream m;
    b.SaveToStream(m);
    m.SetPosition(0);
    TPictureItem* item = pc.Items()->Add();
    item->SetName("tall");
    item->Picture()->LoadFromStream(m);
    TMarkupOptions o;
    o.PictureContainer = &pc;
    o.HeightCheck = true;
    TMarkupResult r;
    DrawMarkupText(P, cv.C(), "a<img src=\"tall\">", Rect(0, 0, 301, 100), o, r);
    // A plain image raises the line to its 50-pixel height.
    EXPECT_EQ(r.YSize, 50);
    DrawMarkupText(P, cv.C(), "a<img src=\"tall\" wrap>", Rect(0, 0, 301, 100), o, r);
    // With WRAP, the image does not set the line height, which stays at 23.
    EXPECT_EQ(r.YSize, H);
    // Text aligned to the image's top is drawn in the top band of the line.
    TMarkupOptions d;
    d.PictureContainer = &pc;
    Canvas top;
    // The image fills x 1..11, and "xx" follows at 11..35. With align top the text must lie in
    // 0..23 and leave 25..50 blank.
    DrawMarkupText(G, top.C(), "<img src=\"tall\" align=\"top\">xx", Rect(0, 0, 301, 100), d, r);
    EXPECT_GT(CountInk(top.bmp, Rect(12, 0, 40, H)), 0);
    EXPECT_EQ(CountInk(top.bmp, Rect(12, H + 2, 40, 50)), 0);
    Canvas bottom;
    // By default the text sits on the bottom of the 50-pixel line, in 27..50, and leaves the top
    // blank.
    DrawMarkupText(G, bottom.C(), "<img src=\"tall\">xx", Rect(0, 0, 301, 100), d, r);
    EXPECT_EQ(CountInk(bottom.bmp, Rect(12, 0, 40, 50 - H)), 0);
    EXPECT_GT(CountInk(bottom.bmp, Rect(12, 50 - H, 40, 50)), 0);
}

// ------------------------------------------------------------------ drawing

TEST(MarkupDrawing, ColoursByNameAndByHex)
{
    // A colour name, upper-case hex and lower-case hex with upper-case tags must all give pure
    // red. Bold gives more pixels to count.
    for (const char* m : {"<font color=\"clRed\"><b>XX</b></font>", "<font color=\"#FF0000\"><b>XX</b></font>",
                          "<FONT COLOR=\"#ff0000\"><b>XX</b></font>"}) {
        Canvas cv;
        TMarkupResult r;
        DrawMarkupText(G, cv.C(), m, Rect(0, 0, 301, 100), {}, r);
        EXPECT_GT(CountColor(cv.bmp, Rect(0, 0, 40, 23), gui::RGB(255, 0, 0)), 5) << m;
    }
    Canvas blue;
    TMarkupResult r;
    // #0000FF must give blue and no red, which shows the hex digits are read in red, green, blue
    // order.
    DrawMarkupText(G, blue.C(), "<font color=\"#0000FF\"><b>XX</b></font>", Rect(0, 0, 301, 100), {}, r);
    EXPECT_GT(CountColor(blue.bmp, Rect(0, 0, 40, 23), gui::RGB(0, 0, 255)), 5);
    EXPECT_EQ(CountColor(blue.bmp, Rect(0, 0, 40, 23), gui::RGB(255, 0, 0)), 0);
}

TEST(MarkupDrawing, BackgroundsHighlightRuleAndErrorMark)
{
    {
        Canvas cv;
        TMarkupResult r;
        // BODY BGCOLOR fills the whole given rectangle, 10..110 by 10..60. Pixels outside it keep
        // the canvas's white.
        DrawMarkupText(G, cv.C(), "<body bgcolor=\"clYellow\">a", Rect(10, 10, 110, 60), {}, r);
        EXPECT_EQ(cv.C().Pixels(105, 55), gui::RGB(255, 255, 0));
        EXPECT_EQ(cv.C().Pixels(112, 55), gui::clWhite);
    }
    {
        Canvas cv;
        TMarkupResult r;
        // The gradient runs from black at the left edge toward white across 64 pixels. The last
        // column comes close to white but stays below 255.
        DrawMarkupText(P, cv.C(), "<body bgcolor=\"#000000\" bgcolorto=\"#FFFFFF\">", Rect(0, 0, 64, 20), {}, r);
        EXPECT_EQ(cv.C().Pixels(0, 5), gui::RGB(0, 0, 0));
        EXPECT_LT(gui::GetRValue(cv.C().Pixels(63, 5)), 255);   // the end colour is never reached
        EXPECT_GT(gui::GetRValue(cv.C().Pixels(63, 5)), 240);
    }
    {
        Canvas cv;
        TMarkupResult r;
        // HI marks "bb" at 13..37 in the system highlight colour. "c" after it, at 37..49, is not
        // marked.
        DrawMarkupText(G, cv.C(), "a<hi>bb</hi>c", Rect(0, 0, 301, 100), {}, r);
        // The system colour is converted to RGB, because Pixels returns plain RGB values.
        gui::TColor hi = gui::ColorToRGB(gui::clHighlight);
        EXPECT_GT(CountColor(cv.bmp, Rect(13, 0, 37, 23), hi), 100);
        EXPECT_EQ(CountColor(cv.bmp, Rect(37, 0, 60, 23), hi), 0);
    }
    {
        Canvas cv;
        TMarkupResult r;
        DrawMarkupText(G, cv.C(), "ab<hr>c", Rect(0, 0, 101, 100), {}, r);
        // The rule under the first line is one pixel high at y 24. It fills all 100 columns of the
        // line, 1..101.
        EXPECT_EQ(CountColor(cv.bmp, Rect(1, 24, 101, 25), gui::clBlack), 100);
    }
    {
        Canvas cv;
        TMarkupResult r;
        DrawMarkupText(G, cv.C(), "<e>abc</e> def", Rect(0, 0, 301, 100), {}, r);
        // The error mark lies under "abc" (1..37), near the line's bottom. "def" at 49..85 has
        // none.
        EXPECT_GT(CountColor(cv.bmp, Rect(0, 20, 37, 26), gui::RGB(255, 0, 0)), 10);
        EXPECT_EQ(CountColor(cv.bmp, Rect(49, 20, 100, 26), gui::RGB(255, 0, 0)), 0);
    }
    {
        Canvas cv;
        TMarkupResult r;
        // The paragraph colour spans the whole line width, past "a", so x 90 is aqua on the first
        // line. The second line, holding "b", stays white.
        DrawMarkupText(G, cv.C(), "<p bgcolor=\"clAqua\">a</p>b", Rect(0, 0, 101, 100), {}, r);
        EXPECT_EQ(cv.C().Pixels(90, 10), gui::RGB(0, 255, 255));
        EXPECT_EQ(cv.C().Pixels(90, 30), gui::clWhite);
    }
}

TEST(MarkupDrawing, HiddenBlinkAndSelection)
{
    // One canvas serves the first three draws. Each expects no ink before the last, so leftover
    // paint cannot pass a check by mistake.
    Canvas cv;
    TMarkupResult r;
    DrawMarkupText(G, cv.C(), "<z>hidden</z>", Rect(0, 0, 301, 100), {}, r);
    EXPECT_EQ(CountInk(cv.bmp, Rect(0, 0, 301, 100)), 0);
    // Blink phase off: the text takes the background (white) colour.
    DrawMarkupText(G, cv.C(), "<blink>xx</blink>", Rect(0, 0, 301, 100), {}, r);
    EXPECT_EQ(CountInk(cv.bmp, Rect(0, 0, 301, 100)), 0);
    TMarkupOptions o;
    o.BlinkPhase = true;
    // With BlinkPhase set, the same blinking text is painted in ink.
    DrawMarkupText(G, cv.C(), "<blink>xx</blink>", Rect(0, 0, 301, 100), o, r);
    EXPECT_GT(CountInk(cv.bmp, Rect(0, 0, 301, 100)), 0);
    // Selected text keeps its colour: FONT COLOR is not applied.
    Canvas sel;
    // BlinkPhase is still set from above. Only Selected changes the result here.
    o.Selected = true;
    DrawMarkupText(G, sel.C(), "<font color=\"clRed\"><b>XX</b></font>", Rect(0, 0, 301, 100), o, r);
    EXPECT_EQ(CountColor(sel.bmp, Rect(0, 0, 40, 23), gui::RGB(255, 0, 0)), 0);
}

TEST(MarkupDrawing, GridDrawsACutFirstRunWithEllipsis)
{
    Canvas cv;
    TMarkupOptions o;
    o.WordWrap = false;
    TMarkupResult r;
    // Sixteen characters need 192 pixels. The cut run, with its ellipsis, must stay within the
    // 60-pixel line.
    DrawMarkupText(G, cv.C(), "abcdefghijklmnop", Rect(0, 0, 61, 30), o, r);
    EXPECT_GT(CountInk(cv.bmp, Rect(0, 0, 61, 30)), 0);
    EXPECT_EQ(CountInk(cv.bmp, Rect(61, 0, 300, 30)), 0);
}

TEST(MarkupDrawing, EngineGivesTheCanvasBack)
{
    Canvas cv;
    // The brush, pen colour and pen width are set first. The engine must restore them after tags
    // that change them.
    cv.C().Brush()->SetColor(gui::clAqua);
    cv.C().Pen()->SetColor(gui::clRed);
    cv.C().Pen()->SetWidth(3);
    TMarkupResult r;
    // The tags are left unclosed, so the engine cannot rely on closing tags to undo the font,
    // highlight and paragraph colour.
    DrawMarkupText(G, cv.C(), "<font face=\"Arial\" color=\"clBlue\" size=\"5\"><b><i>x</i></b><hi>y<p bgcolor=\"clRed\">z",
                   Rect(0, 0, 301, 100), {}, r);
    EXPECT_EQ(cv.C().Brush()->Color(), gui::clAqua);
    EXPECT_EQ(cv.C().Pen()->Color(), gui::clRed);
    EXPECT_EQ(cv.C().Pen()->Width(), 3);
    // Courier New, black and no style are the canvas font's settings before the call.
    EXPECT_EQ(cv.C().Font()->Name(), "Courier New");
    EXPECT_EQ(cv.C().Font()->Color(), gui::clBlack);
    EXPECT_TRUE(cv.C().Font()->Style().Empty());
}

// Lines outside the canvas's clip are laid out but not painted; a line the
// clip cuts in half is painted as it would be without the clip.
TEST(MarkupDrawing, ClippedLinesPaintWhatShows)
{
    // Red text spans the first two lines, and the third line is shadowed, so both coloured text
    // and an effect cross the clip.
    const char* m = "<font color=\"clRed\">aaaa<br>bbbb</font><br><shad>cccc</shad><br>dddd";
    Canvas whole, cut;
    TMarkupOptions o;
    TMarkupResult r;
    DrawMarkupText(G, whole.C(), m, Rect(0, 0, 300, 200), o, r);
    // The clip shows the lower half of the second line and the top of the third.
    const gui::TRect shown = Rect(0, H + H / 2, 300, 2 * H + 8);
    cut.C().IntersectClipRect(shown);
    TMarkupResult r2;
    DrawMarkupText(G, cut.C(), m, Rect(0, 0, 300, 200), o, r2);
    // Clipping changes only painting. The measured height is the same.
    EXPECT_EQ(r2.YSize, r.YSize);
    // These two checks prove the shown band holds ink, so the full comparison below cannot pass on
    // blank canvases.
    EXPECT_GT(CountColor(whole.bmp, shown, gui::clRed), 0);
    EXPECT_GT(CountInk(whole.bmp, Rect(0, 2 * H, 300, 2 * H + 8)), 0) << "third line shows at the top of the clip";
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            // Rows outside the clip must stay white. Rows inside must equal the unclipped drawing
            // exactly.
            const bool in = y >= shown.Top && y < shown.Bottom;
            ASSERT_EQ(cut.C().Pixels(x, y), in ? whole.C().Pixels(x, y) : gui::clWhite) << x << "," << y;
        }
}

// ------------------------------------------------------------------ inline controls

TEST(MarkupControls, LayoutAndHitInTheGrid)
{
    Canvas cv;
    TMarkupOptions o;
    o.HotSpotCheck = true;
    // The point (30, 10) falls on the edit control, which follows "a" at x 13..63.
    o.PointX = 30;
    o.PointY = 10;
    TMarkupResult r;
    // The check control declares WIDTH 1 but takes 16 pixels, as the expected XSize shows.
    const char* m = "a<control type=\"edit\" id=\"e1\" value=\"xy\" width=\"50\">b<control type=\"check\" id=\"c\" value=\"TRUE\" width=\"1\">";
    ASSERT_TRUE(DrawMarkupText(G, cv.C(), m, Rect(0, 0, 301, 100), o, r));
    // A control hit reports the fixed anchor value "ctrl". The type comes back in upper case.
    EXPECT_EQ(r.AnchorValue, "ctrl");
    EXPECT_EQ(r.ControlID, "e1");
    EXPECT_EQ(r.ControlType, "EDIT");
    EXPECT_EQ(r.ControlValue, "xy");
    // The control rectangle spans the control's 50 pixels and the whole line height. Controls
    // raise the line to H + 6 = 29.
    EXPECT_EQ(r.ControlRect, Rect(13, 0, 63, H + 6));
    EXPECT_EQ(r.XSize, W + 50 + W + 16);
    EXPECT_EQ(r.YSize, H + 6);
    // With a control ID given, that control is reported wherever the point is.
    o.PointX = -50;
    r = {};
    // The result is also input here: a ControlID set before the call selects that control, even
    // though the point (-50, 10) lies on nothing.
    r.ControlID = "c";
    ASSERT_TRUE(DrawMarkupText(G, cv.C(), m, Rect(0, 0, 301, 100), o, r));
    EXPECT_EQ(r.ControlType, "CHECK");
    // A control without WIDTH is ignored; the panel ignores them all.
    TMarkupOptions h;
    h.HeightCheck = true;
    // Without WIDTH, the control is skipped and only "a" is measured.
    DrawMarkupText(G, cv.C(), "a<control type=\"edit\" id=\"e\">", Rect(0, 0, 301, 100), h, r);
    EXPECT_EQ(r.XSize, W);
    DrawMarkupText(P, cv.C(), m, Rect(0, 0, 301, 100), h, r);
    // In the panel both controls are dropped, leaving "a" and "b" plus the panel's 2 pixels.
    EXPECT_EQ(r.XSize, 2 * W + 2);
}

// Inline controls take the desktop's style while one is active, and the flat
// frame-control look without it.
TEST(MarkupControls, ThemedLookWhileAStyleIsActive)
{
    // The destructor resets the theme service when the test ends, so the flat-look setting below
    // cannot leak into later tests.
    struct ThemeOff {
        ~ThemeOff() { gui::ResetThemeService(); }
    } restore;
    // Each call draws the markup on a fresh canvas with default options and returns the canvas to
    // be compared.
    auto draw = [](const char* markup) {
        auto cv = std::make_unique<Canvas>();
        TMarkupOptions o;
        TMarkupResult r;
        DrawMarkupText(G, cv->C(), markup, Rect(0, 0, 301, 100), o, r);
        return cv;
    };
    const char* check = "<control type=\"check\" id=\"c\" value=\"true\" width=\"1\">";
    const char* radio = "<control type=\"radio\" id=\"r\" value=\"TRUE\" width=\"1\">";
    const char* edit = "<control type=\"edit\" id=\"e\" value=\"x\" width=\"50\">";
    // The box of a lone control on a 23-pixel line whose base is 23.
    const gui::TRect checkBox = Rect(3, 8, 16, 23), radioBox = Rect(3, 9, 15, 23);
    // The "button" theme part and state are drawn straight into a fresh canvas at the given box.
    // This is the reference for the engine's themed boxes.
    auto themedPart = [](int part, int state, const gui::TRect& box) {
        auto cv = std::make_unique<Canvas>();
        gui::HTHEME t = gui::OpenThemeData(nullptr, "button");
        EXPECT_NE(t, 0u);
        gui::DrawThemeBackground(t, cv->C(), part, state, box, nullptr);
        gui::CloseThemeData(t);
        return cv;
    };
    // The result counts pixels that differ between two canvases inside the box. Zero means
    // identical.
    auto differing = [](Canvas& a, Canvas& b, const gui::TRect& box) {
        int n = 0;
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = box.Left; x < box.Right; ++x) n += a.C().Pixels(x, y) != b.C().Pixels(x, y);
        return n;
    };
    // The service is reset before drawing, so the themed look is in effect for the first three
    // drawings.
    gui::ResetThemeService();
    auto c1 = draw(check);
    auto r1 = draw(radio);
    auto e1 = draw(edit);
    // The engine's check box and radio button must match the theme's own drawing pixel for pixel.
    EXPECT_EQ(differing(*c1, *themedPart(3, 5, checkBox), checkBox), 0) << "checked box, theme state 5";
    EXPECT_EQ(differing(*r1, *themedPart(2, 5, radioBox), radioBox), 0) << "checked radio, theme state 5";
    EXPECT_EQ(e1->C().Pixels(1, 3), gui::RGB(127, 157, 185)) << "themed edit outline";

    // With themes off, the edit outline and check box must change to the flat frame-control look.
    gui::SetThemeActive(false);
    auto c2 = draw(check);
    auto e2 = draw(edit);
    EXPECT_EQ(e2->C().Pixels(1, 3), gui::RGB(128, 128, 128)) << "flat edit outline";
    // The flat check box must differ from the themed one inside the same box.
    EXPECT_GT(differing(*c1, *c2, checkBox), 0) << "the flat box is drawn, not the themed one";
}

} // namespace

namespace {

// A container holding one picture of w x h in a plain colour.
struct OnePicture {
    // The container is created with a null owner and lives as long as this object.
    TPictureContainer pc{nullptr};
    // The picture is filled in one solid colour so that tests can count its pixels. It is saved to
    // a stream, then loaded as a new item under the given name.
    OnePicture(const char* name, int w, int h, gui::TColor color)
    {
        gui::TBitmap b(w, h);
        b.Canvas()->Brush()->SetColor(color);
        b.Canvas()->FillRect(Rect(0, 0, w, h));
        rtl::TMemoryStream m;
        b.SaveToStream(m);
        // Rewinding is needed: without it, the load would start reading at the end of the stream.
        m.SetPosition(0);
        TPictureItem* item = pc.Items()->Add();
        item->SetName(name);
        item->Picture()->LoadFromStream(m);
    }
};

} // namespace

TEST(MarkupImages, ContainerPictureWinsOverAFileIcon)
{
    OnePicture one("readme.txt", 40, 10, gui::clRed);
    Canvas cv;
    TMarkupOptions o;
    o.PictureContainer = &one.pc;
    TMarkupResult r;
    // The SSYS: name matches the container item, so the 40 x 10 red picture is drawn instead of a
    // desktop icon.
    DrawMarkupText(G, cv.C(), "<img src=\"SSYS:readme.txt\">", Rect(0, 0, 301, 100), o, r);
    EXPECT_EQ(r.XSize, 40);
    // All 40 * 10 = 400 picture pixels are red, starting at the grid's first line column, x 1.
    EXPECT_EQ(CountColor(cv.bmp, Rect(1, 0, 41, 10), gui::clRed), 400);
}

TEST(MarkupImages, BackgroundTilesAreCutAtTheRectangle)
{
    OnePicture red("tile", 10, 10, gui::RGB(255, 0, 0));
    Canvas cv;
    TMarkupOptions o;
    o.PictureContainer = &red.pc;
    TMarkupResult r;
    // 10-pixel tiles start at 5, 15 and 25 across a 25-pixel rectangle, so the third tile is cut
    // at 30.
    DrawMarkupText(P, cv.C(), "<body background=\"tile\">", Rect(5, 5, 30, 30), o, r);
    EXPECT_EQ(cv.C().Pixels(5, 5), gui::RGB(255, 0, 0));
    EXPECT_EQ(cv.C().Pixels(29, 29), gui::RGB(255, 0, 0));   // third tile, cut
    EXPECT_EQ(cv.C().Pixels(30, 29), gui::clWhite);
    // (4, 10) lies left of the rectangle, so it must stay white.
    EXPECT_EQ(cv.C().Pixels(4, 10), gui::clWhite);
}

TEST(MarkupImages, AltPictureWhileHoveredInsideAnAnchor)
{
    OnePicture pics("off", 20, 20, gui::RGB(0, 0, 255));
    gui::TBitmap on(20, 20);
    on.Canvas()->Brush()->SetColor(gui::RGB(0, 255, 0));
    on.Canvas()->FillRect(Rect(0, 0, 20, 20));
    rtl::TMemoryStream m;
    on.SaveToStream(m);
    m.SetPosition(0);
    // A second, green picture named "on" is added to the same container. It is the ALT picture for
    // the blue "off".
    TPictureItem* item = pics.pc.Items()->Add();
    item->SetName("on");
    item->Picture()->LoadFromStream(m);
    const char* markup = "<a href=\"x\"><img src=\"off\" alt=\"on\"></a>";
    TMarkupOptions o;
    o.PictureContainer = &pics.pc;
    // The point (200, 200) is far from the image, so the normal blue picture is drawn.
    o.PointX = 200;
    o.PointY = 200;
    Canvas away;
    TMarkupResult r;
    DrawMarkupText(P, away.C(), markup, Rect(0, 0, 100, 50), o, r);
    EXPECT_EQ(away.C().Pixels(10, 10), gui::RGB(0, 0, 255));
    // The point (10, 10) is on the image inside the anchor, so the ALT picture is drawn in green
    // instead.
    o.PointX = 10;
    o.PointY = 10;
    Canvas over;
    DrawMarkupText(P, over.C(), markup, Rect(0, 0, 100, 50), o, r);
    EXPECT_EQ(over.C().Pixels(10, 10), gui::RGB(0, 255, 0));
}

TEST(MarkupDrawing, PanelWithoutWrapSkipsRunsAtTheRightEdge)
{
    Canvas cv;
    TMarkupOptions o;
    o.WordWrap = false;
    TMarkupResult r;
    // The second run starts at 61, within a "w" (12) of the right edge 70.
    DrawMarkupText(P, cv.C(), "aaaaa<b>bbbbb</b>", Rect(0, 0, 70, 30), o, r);
    // "aaaaa" occupies 1..61 and is drawn. The bold run from 61 onward leaves no ink at all.
    EXPECT_GT(CountInk(cv.bmp, Rect(0, 0, 60, 30)), 0);
    EXPECT_EQ(CountInk(cv.bmp, Rect(61, 0, 300, 30)), 0);
}

} // namespace markup_layout_test
